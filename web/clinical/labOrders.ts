/** A new lab order: its form values, their checks, and the order and expense it stores. */
import type { BackendClient } from '../foundation/backend/createBackendClient';
import { searchPatientsByNameOrPhone } from '../foundation/backend/patientSearch';
import { insertWithSchemaRetry } from '../foundation/backend/schemaTolerantWrite';
import type { BackendError, BackendResult } from '../foundation/backend/types';
import { todayUtcKey } from '../foundation/layout/links';
import {
  booksCost,
  LAB_ORDER_STATUSES,
  labExpenseEntry,
  labWorkDescription,
  type LabOrderFields,
} from '../operations/lab/labModel';

export type LabOrderStatus = (typeof LAB_ORDER_STATUSES)[number]['value'];

export interface LabOrderFormValues extends LabOrderFields {
  status: LabOrderStatus;
}

export interface LabOrderPatient {
  id: string;
  name: string;
  phone?: string | null;
}

const DUE_AFTER_MS = 120 * 60 * 60 * 1000;
const SEARCH_LIMIT = 5;

/** How many characters a search text needs, trimmed, before it is looked up. */
export const SEARCH_MIN_LENGTH = 2;

/**
 * Up to five patients whose name or phone holds the text as typed, ignoring case; a failed
 * search is an error, never "no patients".
 */
export function searchLabPatients(
  client: Pick<BackendClient, 'from'>,
  text: string,
): Promise<BackendResult<LabOrderPatient[]>> {
  return searchPatientsByNameOrPhone<LabOrderPatient>(client, text, {
    columns: 'id,name,phone',
    rootClinicId: null,
    limit: SEARCH_LIMIT,
  });
}

export function initialLabOrderValues(
  defaultTeethNos: string | undefined,
  now: Date = new Date(),
): LabOrderFormValues {
  return {
    lab_name: '',
    work_type: '',
    teeth_nos: defaultTeethNos ?? '',
    shade: '',
    due_date: todayUtcKey(new Date(now.getTime() + DUE_AFTER_MS)),
    cost: '',
    notes: '',
    status: 'sent',
  };
}

/** The typed cost in rupees: 0 when empty, null when it is not a number of 0 or more. */
export function readLabCost(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return 0;
  const cost = Number(trimmed);
  return Number.isFinite(cost) && cost >= 0 ? cost : null;
}

/** The first reason the order cannot be stored yet, or null. */
export function labOrderProblem(
  patient: LabOrderPatient | null,
  values: LabOrderFormValues,
): string | null {
  if (!patient) return 'Please select a patient.';
  if (!values.lab_name) return 'Please select a lab vendor.';
  if (!values.work_type.trim()) return 'Please enter the work type.';
  if (!/^\d{4}-\d{2}-\d{2}$/.test(values.due_date)) return 'Please choose the due date.';
  if (readLabCost(values.cost) === null) return 'Please enter a lab cost of 0 or more.';
  return null;
}

export interface CreatedLabOrder {
  id: string;
  /** The cash-book write that failed after the order was stored, if one did. */
  expenseError: BackendError | null;
}

const orNull = (text: string) => (text.trim() ? text : null);

/**
 * Stores the order and, for work that costs something and is not cancelled, books the cost
 * as a cash expense. Answers the order's id, or the order insert's error.
 */
export async function createLabOrder(
  client: Pick<BackendClient, 'from'>,
  clinicId: string | null,
  patient: Pick<LabOrderPatient, 'id' | 'name'>,
  values: LabOrderFormValues,
  casePaperId: string | null,
  now: Date = new Date(),
): Promise<BackendResult<CreatedLabOrder>> {
  const cost = readLabCost(values.cost) ?? 0;
  const order = await insertWithSchemaRetry<{ id: string }>(client, 'lab_orders', {
    clinic_id: clinicId,
    patient_id: patient.id,
    case_paper_id: casePaperId,
    lab_name: values.lab_name,
    work_type: orNull(values.work_type),
    teeth_nos: orNull(values.teeth_nos),
    shade: orNull(values.shade),
    due_date: values.due_date,
    cost,
    notes: orNull(values.notes),
    status: values.status,
  });
  if (order.error || !order.data) {
    return { data: null, error: order.error ?? { message: 'No order came back.' } };
  }
  let expenseError: BackendError | null = null;
  if (booksCost(cost, values.status)) {
    const expense = await insertWithSchemaRetry(
      client,
      'ledger_entries',
      labExpenseEntry(
        values.lab_name,
        labWorkDescription(values.work_type, patient.name),
        cost,
        now,
      ),
    );
    expenseError = expense.error;
  }
  return { data: { id: order.data.id, expenseError }, error: null };
}
