import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { RecordedQuery } from '../foundation/layout/fakeBackendClient';
import type { PatientRow } from './patientRecords';

const backend = vi.hoisted(() => ({
  rows: {} as Record<string, unknown[]>,
  queries: [] as RecordedQuery[],
  failing: null as string | null,
}));

vi.mock('../foundation/backend/backendClient', async () => {
  const { createFakeBackend } = await import('../foundation/layout/fakeBackendClient');
  const fake = createFakeBackend({
    table: (query) => {
      backend.queries.push(query);
      if (query.table === backend.failing)
        return { data: null, error: { message: 'connection lost' } };
      const id = query.filters.find(([, column]) => column === 'id')?.[2];
      const rows = backend.rows[query.table] ?? [];
      return {
        data: id ? rows.filter((row) => (row as { id: string }).id === id) : rows,
        error: null,
      };
    },
  });
  return { backendClient: fake.client };
});

const { downloadInvoice, downloadPrescription } = await import('./profileDownloads');

const patient = { id: 'abcdef0123', name: 'Asha', phone: '9123456780', age: 34 } as PatientRow;

beforeEach(() => {
  backend.failing = null;
  backend.queries = [];
  backend.rows = {
    invoices: [
      { id: 'plain', invoice_number: 'INV-1', appointment_id: null },
      { id: 'booked', invoice_number: 'INV-2', appointment_id: 'a1' },
      { id: 'unassigned', invoice_number: 'INV-3', appointment_id: 'a2' },
    ],
    invoice_items: [{ invoice_id: 'booked', description: 'Filling' }],
    appointments: [
      { id: 'a1', date: '2025-03-05', doctor_id: 'd1' },
      { id: 'a2', date: '2025-03-06', doctor_id: null },
    ],
    doctors: [{ id: 'd1', name: 'Mehta' }],
  };
});

describe('downloading an invoice', () => {
  it.each([
    ['plain', null, null],
    ['booked', { id: 'a1', date: '2025-03-05', doctor_id: 'd1' }, { id: 'd1', name: 'Mehta' }],
    ['unassigned', { id: 'a2', date: '2025-03-06', doctor_id: null }, null],
  ])(
    'prints %s with its appointment and doctor where it has them',
    async (id, appointment, doctor) => {
      const print = vi.fn(async () => true);
      expect(await downloadInvoice(patient, id, print)).toBeNull();
      const [invoice, printedPatient, printedDoctor, printedAppointment, items] = print.mock
        .calls[0] as unknown[];
      expect(invoice).toMatchObject({ id });
      expect(printedPatient).toBe(patient);
      expect(printedDoctor).toEqual(doctor);
      expect(printedAppointment).toEqual(appointment);
      expect(Array.isArray(items)).toBe(true);
      expect(backend.queries.some((q) => q.table === 'doctors')).toBe(doctor !== null);
    },
  );

  it('names an invoice that cannot be read or printed', async () => {
    expect(
      await downloadInvoice(
        patient,
        'gone',
        vi.fn(async () => true),
      ),
    ).toBe('Could not load this invoice.');
    expect(
      await downloadInvoice(
        patient,
        'plain',
        vi.fn(async () => false),
      ),
    ).toBe('Could not open the invoice for download.');
  });
});

describe('downloading an invoice whose parts could not be read', () => {
  it.each(['invoices', 'invoice_items', 'appointments', 'doctors'])(
    'says a failed %s read and prints nothing from it',
    async (table) => {
      backend.failing = table;
      const print = vi.fn(async () => true);
      expect(await downloadInvoice(patient, 'booked', print)).toBe(
        'Could not load this invoice: connection lost',
      );
      expect(print).not.toHaveBeenCalled();
    },
  );
});

describe('downloading a prescription', () => {
  it('hands the mapped prescription to the printer and names a print that cannot start', async () => {
    const print = vi.fn(async () => false);
    const row = {
      id: 'rx',
      created_at: '2025-03-05T10:00:00Z',
      medications: [{ medicine: 'Amoxicillin' }],
    };
    expect(await downloadPrescription(patient, row, print)).toBe(
      'Could not open the prescription for download.',
    );
    expect(print).toHaveBeenCalledWith(
      expect.objectContaining({ patientId: 'abcdef01', ageSex: '34y', date: '05 Mar 2025' }),
    );
  });
});
