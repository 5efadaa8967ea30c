import { beforeEach, describe, expect, it } from 'vitest';
import { createFakeTables } from './fakeTables';
import {
  MAX_DOCUMENT_BYTES,
  documentDate,
  documentPath,
  sortDocuments,
  splitBySize,
  typeLabel,
  uploadButtonLabel,
} from './patientFiles';
import { readVisitDocuments, uploadVisitDocuments } from './patientFilesData';

describe('the visit documents', () => {
  it('keep a file of exactly 10 MB and skip one byte more, the others of the pick staying', () => {
    expect(MAX_DOCUMENT_BYTES).toBe(10485760);
    const files = [
      { name: 'a.png', size: 10485760 },
      { name: 'b.pdf', size: 10485761 },
      { name: 'c.jpg', size: 20 },
    ];
    expect(splitBySize(files)).toEqual({ kept: [files[0], files[2]], skipped: ['b.pdf'] });
  });

  it('store a file under the patient, the time and its safe name', () => {
    expect(documentPath('p1', 'scan (1).jpg', 1700000000000)).toBe('p1/1700000000000-scan--1-.jpg');
    expect(documentPath('p1', 'ஸ்கேன்_ok-1.PDF', 5)).toBe('p1/5-------_ok-1.PDF');
  });

  it.each([
    [null, 'FILE'],
    ['', 'FILE'],
    ['application/pdf', 'PDF'],
    ['image/jpeg', 'JPG'],
    ['image/png', 'PNG'],
    ['pdf', 'PDF'],
  ])('label the type %j as %s', (type, label) => {
    expect(typeLabel(type)).toBe(label);
  });

  it('date a document by its upload, else its creation, else now, newest first', () => {
    const now = new Date('2026-03-10T00:00:00Z');
    expect(
      documentDate({ id: 'a', uploaded_at: '2026-01-02T00:00:00Z', created_at: '2025-01-01' }, now),
    ).toEqual(new Date('2026-01-02T00:00:00Z'));
    expect(documentDate({ id: 'b', created_at: '2025-01-01T00:00:00Z' }, now)).toEqual(
      new Date('2025-01-01T00:00:00Z'),
    );
    expect(documentDate({ id: 'c' }, now)).toEqual(now);
    const rows = [
      { id: 'old', created_at: '2025-01-01T00:00:00Z' },
      { id: 'new', uploaded_at: '2026-02-01T00:00:00Z' },
      { id: 'mid', uploaded_at: '2025-06-01T00:00:00Z' },
    ];
    expect(sortDocuments(rows).map((row) => row.id)).toEqual(['new', 'mid', 'old']);
  });

  it.each([
    [0, 'Upload 0 Files'],
    [1, 'Upload 1 File'],
    [2, 'Upload 2 Files'],
  ])('name the upload of %i files', (count, label) => {
    expect(uploadButtonLabel(count)).toBe(label);
  });
});

const fake = createFakeTables();
beforeEach(() => fake.reset());

describe('reading the documents', () => {
  const missing = (column: string) => ({
    data: null,
    error: { message: `column "${column}" does not exist` },
  });

  it('falls back through the orders, then to all of the patient’s rows', async () => {
    let attempt = 0;
    fake.answer(() => {
      attempt += 1;
      return attempt < 4 ? missing('case_paper_id') : { data: [{ id: 'x1' }], error: null };
    });
    const result = await readVisitDocuments(fake.client as never, 'p1', 'cp1');
    expect(result).toEqual({ data: [{ id: 'x1' }], error: null });
    expect(fake.calls.map((call) => call.filters)).toEqual([
      [
        ['eq', 'patient_id', 'p1'],
        ['eq', 'case_paper_id', 'cp1'],
      ],
      [
        ['eq', 'patient_id', 'p1'],
        ['eq', 'case_paper_id', 'cp1'],
      ],
      [
        ['eq', 'patient_id', 'p1'],
        ['eq', 'case_paper_id', 'cp1'],
      ],
      [['eq', 'patient_id', 'p1']],
    ]);
  });

  it('takes the first read that works even with no rows', async () => {
    const result = await readVisitDocuments(fake.client as never, 'p1', null);
    expect(result).toEqual({ data: [], error: null });
    expect(fake.calls).toHaveLength(1);
  });

  it('answers the last error when every read fails', async () => {
    let attempt = 0;
    fake.answer(() => missing(`c${(attempt += 1)}`));
    const result = await readVisitDocuments(fake.client as never, 'p1', null);
    expect(result).toEqual({ data: null, error: { message: 'column "c3" does not exist' } });
  });
});

describe('uploading documents', () => {
  const file = (name: string, type = 'image/png') => new File(['x'], name, { type });

  function client(refused: string[]) {
    const stored: string[] = [];
    const bucket = {
      async upload(path: string, blob: File) {
        if (refused.includes(blob.name)) {
          return { data: null, error: { message: 'Unsupported Media Type' } };
        }
        stored.push(path);
        return { data: { path }, error: null };
      },
      getPublicUrl: (path: string) => ({ data: { publicUrl: `https://files.test/xrays/${path}` } }),
    };
    return { stored, client: { from: fake.client.from, storage: { from: () => bucket } } as never };
  }

  it('reports each failure by name and goes on with the next file', async () => {
    fake.answer((call) =>
      (call.values as { file_name: string }).file_name === 'c.png'
        ? { data: null, error: { message: 'denied' } }
        : { data: [{ id: 'r' }], error: null },
    );
    const failures: string[] = [];
    const { stored, client: withBucket } = client(['a.svg']);
    let ms = 100;
    const uploaded = await uploadVisitDocuments(withBucket, {
      patientId: 'p1',
      casePaperId: null,
      files: [file('a.svg', 'image/svg+xml'), file('b (2).pdf', 'application/pdf'), file('c.png')],
      category: 'OPG',
      notes: ' ',
      onFailure: (message) => failures.push(message),
      now: () => (ms += 1),
    });
    expect(uploaded).toBe(1);
    expect(failures).toEqual([
      'Could not upload a.svg: Unsupported Media Type',
      'c.png uploaded, but its record could not be saved: denied',
    ]);
    expect(stored).toEqual(['p1/102-b--2-.pdf', 'p1/103-c.png']);
    expect(fake.calls[0].values).toMatchObject({
      patient_id: 'p1',
      case_paper_id: null,
      file_name: 'b (2).pdf',
      file_url: 'https://files.test/xrays/p1/102-b--2-.pdf',
      file_type: 'application/pdf',
      category: 'OPG',
      notes: null,
    });
  });
});
