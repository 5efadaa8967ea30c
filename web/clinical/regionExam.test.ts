import { describe, expect, it } from 'vitest';
import { readCasePaperRow } from './casePaperRecord';
import { buildRegionEntry, panelValuesOf, type RegionExamEntry } from './regionExam';

describe('region entries', () => {
  it('keeps the stored quantity and plan status when the panel saves', () => {
    const stored: RegionExamEntry = {
      status: 'inflamed',
      diagnosis: 'Glossitis',
      procedure: 'Laser',
      procedureFee: 800,
      procedureQty: 3,
      planStatus: 'in_progress',
    };
    const entry = buildRegionEntry(stored, { ...panelValuesOf(stored), diagnosis: 'Ulcer' });
    expect(entry).toEqual({ ...stored, diagnosis: 'Ulcer', notes: '' });
  });

  it('plans a new procedure and drops the fee of one without a price', () => {
    const priced = buildRegionEntry(undefined, {
      ...panelValuesOf(undefined),
      procedure: 'Laser',
      fee: 800,
    });
    expect(priced).toMatchObject({ procedure: 'Laser', procedureFee: 800, planStatus: 'planned' });
    const unpriced = buildRegionEntry(priced, {
      ...panelValuesOf(priced),
      procedure: 'Biopsy',
      fee: null,
    });
    expect(unpriced.procedureFee).toBeUndefined();
    expect(unpriced.planStatus).toBe('planned');
  });

  it('an entry without a procedure gets no plan status', () => {
    expect(
      buildRegionEntry({}, { ...panelValuesOf({}), status: 'normal' }).planStatus,
    ).toBeUndefined();
  });
});

describe('reading stored case papers', () => {
  it('reads an older soft-tissue finding as the diagnosis, keeping the field and counting it as changed', () => {
    const loaded = readCasePaperRow({ soft_tissue: { tongue: { finding: 'Coated' } } });
    expect(loaded.record.softTissue.tongue).toEqual({ finding: 'Coated', diagnosis: 'Coated' });
    expect(loaded.stored.softTissue.tongue).toEqual({ finding: 'Coated' });
    expect(loaded.held).toEqual([]);
  });

  it.each([
    ['an older tmj with a side', { tmj: { side: 'left', pain: true } }, 'tmjData'],
    ['an older tmj with pain only', { tmj: { pain: 'mild' } }, 'tmjData'],
    ['a chart that is a list', { dental_chart: [1, 2] }, 'dentalChart'],
    ['complaints as an object', { chief_complaints: { first: 'Pain' } }, 'chiefComplaints'],
    ['allergies as a flag', { allergies: true }, 'allergies'],
  ])('shows %s as empty and holds it back', (_, row, field) => {
    const loaded = readCasePaperRow(row);
    expect(loaded.held).toEqual([field]);
    const empty = Array.isArray(loaded.record[field as 'allergies']) ? [] : {};
    expect(loaded.record[field as 'allergies']).toEqual(empty);
  });

  it.each([
    ['one text', 'Sensitivity', ['Sensitivity']],
    ['a number', 3, ['3']],
    ['null', null, []],
    ['an empty text', ' ', []],
    ['a list with numbers and nulls', ['Latex', 3, null, { x: 1 }], ['Latex', '3']],
  ])('reads the lists stored as %s as far as they go, unchanged until edited', (_, value, list) => {
    const loaded = readCasePaperRow({ chief_complaints: value, allergies: value });
    expect(loaded.held).toEqual([]);
    expect(loaded.record.chiefComplaints).toEqual(list);
    expect(loaded.record.allergies).toEqual(list);
    // Read, not converted: leaving without a change asks nothing.
    expect(loaded.stored.chiefComplaints).toEqual(list);
  });

  it('reads chart entries whose fields are stored in other shapes', () => {
    const loaded = readCasePaperRow({
      dental_chart: {
        'adult:UR1': {
          conditions: 'Caries',
          procedure: 'Filling',
          procedureFee: '1500',
          procedureQty: null,
          surfaces: 7,
          toothLabel: 11,
          note: { kept: true },
        },
      },
    });
    expect(loaded.held).toEqual([]);
    expect(loaded.record.dentalChart['adult:UR1']).toEqual({
      conditions: ['Caries'],
      procedure: 'Filling',
      procedureFee: 1500,
      surfaces: ['7'],
      toothLabel: '11',
      note: { kept: true },
    });
  });

  it('fills the defaults of a sparse row', () => {
    const loaded = readCasePaperRow({ id: 'cp1', next_visit: null, status: null });
    expect(loaded.record.nextVisit).toBe('Not specified');
    expect(loaded.status).toBe('in_progress');
    expect(loaded.held).toEqual([]);
  });
});
