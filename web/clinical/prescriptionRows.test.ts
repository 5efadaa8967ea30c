import { describe, expect, it } from 'vitest';
import {
  DOSE_OPTIONS,
  DURATION_OPTIONS,
  blankMedicineRow,
  buildPrescriptionDoc,
  doseChoices,
  durationChoices,
  medicineSuggestions,
  pickCatalogueEntry,
  prescriptionChatText,
  rowsOfPrescription,
  type CatalogueMedicine,
  type PrescriptionDocInput,
} from './prescriptionRows';

const entry = (fields: Partial<CatalogueMedicine>): CatalogueMedicine => ({
  id: fields.name ?? 'x',
  name: 'Amoxicillin 500',
  ...fields,
});

describe('the option lists', () => {
  it('offer the catalogue values after the fixed ones, trimmed and once each', () => {
    const catalogue = [
      entry({ dosage: ' 1-0-1 ', duration: ' 21 days ' }),
      entry({ dosage: '1 tsp TDS', duration: '' }),
      entry({ dosage: '1 tsp TDS ', duration: '21 days' }),
      entry({ dosage: null, duration: '  ' }),
    ];
    expect(doseChoices(catalogue)).toEqual([...DOSE_OPTIONS, '1 tsp TDS']);
    expect(durationChoices(catalogue)).toEqual([...DURATION_OPTIONS, '21 days']);
  });
});

describe('catalogue picks', () => {
  const row = { ...blankMedicineRow(), medicine: 'amox' };

  it('take the name, the non-blank dose and duration, and the notes once', () => {
    const pick = entry({ dosage: ' 1-1-1 ', duration: '', notes: ' Finish the course ' });
    const first = pickCatalogueEntry(row, pick, '');
    expect(first.row).toEqual({
      medicine: 'Amoxicillin 500',
      dose: '1-1-1',
      duration: '5 days',
      timing: 'After Food',
    });
    expect(first.instructions).toBe('Amoxicillin 500: Finish the course');
    const again = pickCatalogueEntry(first.row, pick, first.instructions);
    expect(again.instructions).toBe('Amoxicillin 500: Finish the course');
    const after = pickCatalogueEntry(row, pick, 'Soft diet');
    expect(after.instructions).toBe('Soft diet\nAmoxicillin 500: Finish the course');
  });

  it('leave the instructions alone without notes', () => {
    expect(pickCatalogueEntry(row, entry({ notes: '  ' }), 'Rest').instructions).toBe('Rest');
  });

  it('suggest the first six names that hold the text, ignoring case', () => {
    const catalogue = Array.from({ length: 8 }, (_, i) =>
      entry({ id: `m${i}`, name: `Para ${i}` }),
    );
    expect(medicineSuggestions(catalogue, 'PARA').map((m) => m.id)).toEqual([
      'm0',
      'm1',
      'm2',
      'm3',
      'm4',
      'm5',
    ]);
    expect(medicineSuggestions(catalogue, '  ')).toEqual([]);
  });
});

describe('the prescription paper and message', () => {
  const base: PrescriptionDocInput = {
    patient: { id: 'abcdef123456', name: 'Meera Iyer', age: 34, phone: '9876543210' },
    initialRow: null,
    rows: [
      { ...blankMedicineRow(), medicine: 'Amoxicillin' },
      blankMedicineRow(),
      { ...blankMedicineRow(), medicine: 'Ibuprofen', timing: 'With Food' },
    ],
    generalInstructions: '',
    doctorName: null,
    doctorSignatureUrl: null,
    today: new Date(2026, 2, 5, 10),
  };

  it.each([
    ['no next visit', {}, '', 'Hi Meera Iyer, here is your prescription: Amoxicillin, Ibuprofen.'],
    ['"Not specified"', { nextVisit: 'Not specified' }, '', null],
    [
      'a next-visit date',
      { nextVisit: '2026-03-12' },
      new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'short', year: 'numeric' }).format(
        new Date(2026, 2, 12),
      ),
      null,
    ],
    ['a phrase', { nextVisit: 'Only if it hurts' }, 'Only if it hurts', null],
    [
      'a stored follow-up date',
      { nextVisit: '2026-03-12', initialRow: { id: 'rx', follow_up_date: '2026-04-01' } },
      '2026-04-01',
      'Hi Meera Iyer, here is your prescription: Amoxicillin, Ibuprofen. Next visit: 2026-04-01.',
    ],
  ])('with %s', (_name, change, next, text) => {
    const doc = buildPrescriptionDoc({ ...base, ...change });
    expect(doc.nextAppointment).toBe(next);
    if (text) expect(prescriptionChatText(doc)).toBe(text);
  });

  it('names only the rows with a medicine and shows the patient block', () => {
    const doc = buildPrescriptionDoc({ ...base, defaultChiefComplaint: 'Pain' });
    expect(doc.medicines).toEqual([
      { medicine: 'Amoxicillin', dose: '1-0-1', duration: '5 days', instructions: 'After Food' },
      { medicine: 'Ibuprofen', dose: '1-0-1', duration: '5 days', instructions: 'With Food' },
    ]);
    expect(doc).toMatchObject({
      patientId: 'abcdef12',
      ageSex: '34y',
      contact: '9876543210',
      chiefComplaint: 'Pain',
      date: new Intl.DateTimeFormat('en-GB', {
        day: '2-digit',
        month: 'short',
        year: 'numeric',
      }).format(base.today),
    });
    const stored = buildPrescriptionDoc({
      ...base,
      defaultChiefComplaint: 'Pain',
      patient: { ...base.patient, age: null, patient_code: 'P-7' },
      initialRow: { id: 'rx', chief_complaint: 'Swelling' },
    });
    expect(stored).toMatchObject({ patientId: 'P-7', ageSex: '—y', chiefComplaint: 'Swelling' });
  });

  it('says "your prescription" when no medicine is named', () => {
    const doc = buildPrescriptionDoc({ ...base, rows: [blankMedicineRow()] });
    expect(prescriptionChatText(doc)).toBe(
      'Hi Meera Iyer, here is your prescription: your prescription.',
    );
  });

  it('opens a stored prescription with its timing, or one blank row', () => {
    expect(
      rowsOfPrescription({
        id: 'rx',
        medications: [{ medicine: 'Chlorhexidine', dose: 'SOS', instructions: 'Anytime' }],
      }),
    ).toEqual([{ medicine: 'Chlorhexidine', dose: 'SOS', duration: '', timing: 'Anytime' }]);
    expect(rowsOfPrescription({ id: 'rx', medications: null })).toEqual([blankMedicineRow()]);
  });
});
