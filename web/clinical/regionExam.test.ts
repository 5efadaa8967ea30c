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
    ['a chart entry that is text', { dental_chart: { 'adult:UR1': 'x' } }, 'dentalChart'],
    ['complaints as one text', { chief_complaints: 'Pain' }, 'chiefComplaints'],
    ['allergies with numbers', { allergies: ['Latex', 3] }, 'allergies'],
  ])('shows %s as empty and holds it back', (_, row, field) => {
    const loaded = readCasePaperRow(row);
    expect(loaded.held).toEqual([field]);
    const empty = Array.isArray(loaded.record[field as 'allergies']) ? [] : {};
    expect(loaded.record[field as 'allergies']).toEqual(empty);
  });

  it('fills the defaults of a sparse row', () => {
    const loaded = readCasePaperRow({ id: 'cp1', next_visit: null, status: null });
    expect(loaded.record.nextVisit).toBe('Not specified');
    expect(loaded.status).toBe('in_progress');
    expect(loaded.held).toEqual([]);
  });
});
