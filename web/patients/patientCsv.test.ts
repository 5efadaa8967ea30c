import { describe, expect, it, vi } from 'vitest';
import { buildCsv } from '../foundation/csv/csvText';
import { insertPatientsInOrder } from './importPatients';
import {
  importAge,
  importSummary,
  MISSING_COLUMNS_MESSAGE,
  NO_ROWS_MESSAGE,
  parseCsv,
  previewImportText,
  previewRowToPatient,
} from './patientCsv';

const insertPatient = vi.hoisted(() => vi.fn());
vi.mock('./patientData', () => ({ insertPatient }));

describe('CSV written and read back', () => {
  it.each([
    ['commas', 'Rao, Asha'],
    ['quotes', 'Asha "Ash" Rao'],
    ['non-ASCII', 'आशा राव ✓'],
    ['a formula', '=1+1'],
    ['a guarded-looking text', "'=SUM(A1)"],
    ['a leading at-sign', '@home'],
  ])('keeps %s', (_what, name) => {
    const text = buildCsv([
      ['Name', 'Phone Number'],
      [name, '9876543210'],
    ]);
    const { rows } = previewImportText(text);
    expect(rows?.[0].name).toBe(name);
  });

  it('guards formula text but writes negative numbers and signed numbers plain', () => {
    const text = buildCsv([['=1+1', -5, '-12.5', '+91']]);
    expect(text).toBe(`"'=1+1","-5","-12.5","+91"`);
  });

  it('reads CRLF lines, drops blank ones and trims cells', () => {
    expect(parseCsv('a,b\r\n\r\n  c ," d, e "\r\n   \n')).toEqual([
      ['a', 'b'],
      ['c', 'd, e'],
    ]);
  });
});

describe('import file', () => {
  it('finds "name" behind a byte-order mark and any header holding "phone" or "registered"', () => {
    const { rows } = previewImportText(
      '\uFEFFName,Mobile Phone,Date Registered\nAsha,98765 43210,15-08-2024',
    );
    expect(rows).toEqual([
      expect.objectContaining({
        name: 'Asha',
        phone: '9876543210',
        registered_at: '15-08-2024',
        valid: true,
      }),
    ]);
    expect(previewRowToPatient(rows![0], 'c1').registered_at).toBe('2024-08-15T00:00:00.000Z');
  });

  it.each([
    ['a header only', 'Name,Phone\n', NO_ROWS_MESSAGE],
    ['no name column', 'Full name,Phone\nAsha,9876543210', MISSING_COLUMNS_MESSAGE],
    ['no phone column', 'Name,Mobile\nAsha,9876543210', MISSING_COLUMNS_MESSAGE],
  ])('refuses %s', (_what, text, error) => {
    expect(previewImportText(text)).toEqual({ rows: null, error });
  });

  it.each([
    ['9876543210', '', true],
    ['98-765-43210', '', true],
    ['919876543210', '', false],
    ['987654321', '', false],
    ['9876543210', '2024-02-30', false],
    ['9876543210', '31/12/2024', true],
    ['9876543210', 'yesterday', false],
  ])('phone %s registered "%s" is valid: %s', (phone, registered, valid) => {
    const { rows } = previewImportText(`Name,Phone,Registered\nAsha,${phone},${registered}`);
    expect(rows?.[0].valid).toBe(valid);
  });

  it.each([
    ['0', null],
    ['abc', null],
    ['', null],
    ['150', 150],
    ['32', 32],
  ])('age cell "%s" imports as %s', (cell, age) => {
    expect(importAge(cell)).toBe(age);
  });
});

describe('importing', () => {
  it('counts failed inserts and keeps going: 2 of 10 failing gives 8 imported', async () => {
    let call = 0;
    insertPatient.mockImplementation(async () => {
      call += 1;
      return call === 3 || call === 7
        ? { data: null, error: { message: 'no' } }
        : { data: { id: String(call) }, error: null };
    });
    const progress = vi.fn();
    const rows = Array.from({ length: 10 }, (_, i) => ({ name: `P${i}` }));
    const { succeeded, failed } = await insertPatientsInOrder(rows, progress);
    expect(importSummary(succeeded, failed)).toBe('Imported 8 patients, 2 failed.');
    expect(insertPatient.mock.calls.map(([row]) => row.name)).toEqual(rows.map((r) => r.name));
    expect(progress).toHaveBeenLastCalledWith(10);
    expect(importSummary(10, 0)).toBe('Imported 10 patients successfully.');
  });
});
