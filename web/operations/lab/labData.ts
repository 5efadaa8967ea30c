import { recordVendorTransaction } from '../../billing/recordVendorTransaction';
import { backendClient } from '../../foundation/backend/backendClient';
import {
  findMissingColumn,
  insertWithSchemaRetry,
} from '../../foundation/backend/schemaTolerantWrite';
import type { BackendError, BackendResult, Row } from '../../foundation/backend/types';
import type { TableQuery } from '../../foundation/backend/tableQuery';
import type { PatientMatch } from '../patientSearch';
import {
  booksCost,
  labExpenseEntry,
  labOrderFromRow,
  labWorkDescription,
  statusChange,
  type LabOrder,
  type LabOrderFields,
  type LabPartner,
} from './labModel';

/** Runs a read filtered by clinic, and once more unfiltered when the table has no clinic_id. */
async function queryWithClinicFallback<T>(
  build: (filterByClinic: boolean) => TableQuery<Row, T>,
  clinicId: string | null,
): Promise<BackendResult<T>> {
  if (!clinicId) return build(false);
  const first = await build(true);
  if (first.error && findMissingColumn(first.error, { clinic_id: null }) === 'clinic_id')
    return build(false);
  return first;
}

/** The clinic's lab orders and partners; either failing fails both. */
export async function loadLab(
  clinicId: string | null,
): Promise<BackendResult<{ orders: LabOrder[]; partners: LabPartner[] }>> {
  const [orders, partners] = await Promise.all([
    queryWithClinicFallback((filter) => {
      const q = backendClient.from('lab_orders').select('*, patients(name, phone)');
      return (filter ? q.eq('clinic_id', clinicId!) : q).order('created_at', {
        ascending: false,
      });
    }, clinicId),
    queryWithClinicFallback((filter) => {
      const q = backendClient.from('lab_partners').select('*');
      return (filter ? q.eq('clinic_id', clinicId!) : q).order('name');
    }, clinicId),
  ]);
  const error = orders.error ?? partners.error;
  if (error) return { data: null, error };
  return {
    data: {
      orders: (orders.data ?? []).map(labOrderFromRow),
      partners: (partners.data ?? []) as unknown as LabPartner[],
    },
    error: null,
  };
}

export type OrderForm = LabOrderFields;

export interface CreatedOrder {
  error: BackendError | null;
  /** What could not be booked after the order was stored: the toast to show, if any. */
  bookingFailure: string | null;
}

/**
 * Creates an order and, for a positive cost on an order not cancelled, books the lab's
 * expense in the cash book and its bill against the lab as a vendor of the root clinic.
 */
export async function createLabOrder(
  clinicId: string | null,
  rootClinicId: string | null,
  patient: PatientMatch,
  form: OrderForm,
): Promise<CreatedOrder> {
  const parsed = Number.parseFloat(form.cost);
  const cost = Number.isFinite(parsed) ? parsed : 0;
  const { error } = await insertWithSchemaRetry(backendClient, 'lab_orders', {
    clinic_id: clinicId,
    patient_id: patient.id,
    lab_name: form.lab_name,
    work_type: form.work_type,
    teeth_nos: form.teeth_nos || null,
    shade: form.shade || null,
    due_date: form.due_date,
    cost,
    notes: form.notes || null,
    status: form.status,
  });
  if (error) return { error, bookingFailure: null };
  if (!booksCost(cost, form.status)) return { error: null, bookingFailure: null };
  const description = labWorkDescription(form.work_type, patient.name);
  const expense = await insertWithSchemaRetry(
    backendClient,
    'ledger_entries',
    labExpenseEntry(form.lab_name, description, cost),
  );
  if (expense.error) {
    return {
      error: null,
      bookingFailure: `Lab order created, but the expense could not be booked: ${expense.error.message}`,
    };
  }
  const vendorClinic = rootClinicId ?? clinicId;
  const bill = vendorClinic
    ? await recordVendorTransaction({
        clinicId: vendorClinic,
        vendorName: form.lab_name,
        direction: 'bill',
        amount: cost,
        description,
        source: 'lab_order',
      })
    : { error: { message: 'No clinic record found.' } };
  if (bill.error) {
    return {
      error: null,
      bookingFailure: `Lab order created, but the lab's bill could not be booked: ${bill.error.message}`,
    };
  }
  return { error: null, bookingFailure: null };
}

export async function changeLabStatus(
  order: LabOrder,
  status: string,
): Promise<BackendError | null> {
  const changes = statusChange(order, status);
  const { error } = await backendClient.from('lab_orders').update(changes).eq('id', order.id);
  if (error && 'received_at' in changes && findMissingColumn(error, changes) === 'received_at') {
    return (await backendClient.from('lab_orders').update({ status }).eq('id', order.id)).error;
  }
  return error;
}

export async function addLabPartner(
  clinicId: string | null,
  partner: { name: string; contact: string; email: string; address: string },
): Promise<BackendError | null> {
  const { error } = await insertWithSchemaRetry(backendClient, 'lab_partners', {
    clinic_id: clinicId,
    ...partner,
    status: 'active',
  });
  return error;
}
