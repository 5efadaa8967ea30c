// The dashboard's reads. The cards count and sum over every row of three tables, so those
// reads ask only for the columns the figures use; the schedule reads today's rows with what
// its rows show; a drill-down sheet asks the server for its figures and a page of its list.
import { backendClient } from '../../foundation/backend/backendClient';
import type { DashboardLists } from './dashboardFigures';
import type { Row } from './dashboardPeriods';
import type { SheetAnswer, SheetArgs } from './dashboardSheets';

/** Failed list reads count as empty lists; the dashboard says nothing about them. */
const rowsOf = (result: { data: Row[] | null; error: unknown }): Row[] =>
  result.error ? [] : (result.data ?? []);

// Patients count by `created_at`, appointments by `date`; revenue and what is owed need the
// invoice's date, its two amounts and the discounts granted after issue.
const DISCOUNTS = 'invoice_discounts(amount, discount_amount, discount_value, discount_type)';

export const CARD_COLUMNS = {
  patients: 'created_at',
  appointments: 'date',
  invoices: `created_at, total_amount, paid_amount, ${DISCOUNTS}`,
} as const;

export const SCHEDULE_COLUMNS =
  'id, patient_id, date, time, notes, status, checked_in_at, patients(name, phone)';

// Each read names its clinic: patients and invoices are filed under the root clinic,
// appointments under the clinic in use. The orders are those the lists are drawn in.
function readList(
  list: keyof DashboardLists,
  columns: string,
  clinicId: string,
  rootClinicId: string,
) {
  switch (list) {
    case 'patients':
      return backendClient
        .from<Row>('patients')
        .select(columns)
        .eq('clinic_id', rootClinicId)
        .order('created_at', { ascending: false });
    case 'appointments':
      return backendClient
        .from<Row>('appointments')
        .select(columns)
        .eq('clinic_id', clinicId)
        .order('date', { ascending: false });
    case 'invoices':
      return backendClient.from<Row>('invoices').select(columns).eq('clinic_id', rootClinicId);
  }
}

/** The three lists the cards are worked out from, each with only the columns they use. */
export async function readCardLists(
  clinicId: string,
  rootClinicId: string,
): Promise<DashboardLists> {
  const [patients, appointments, invoices] = await Promise.all(
    (['patients', 'appointments', 'invoices'] as const).map((list) =>
      readList(list, CARD_COLUMNS[list], clinicId, rootClinicId),
    ),
  );
  return {
    patients: rowsOf(patients),
    appointments: rowsOf(appointments),
    invoices: rowsOf(invoices),
  };
}

/** The appointments of the local day `dayKey` (YYYY-MM-DD) with what the schedule shows. */
export async function readScheduleRows(clinicId: string, dayKey: string): Promise<Row[]> {
  return rowsOf(
    await backendClient
      .from<Row>('appointments')
      .select(SCHEDULE_COLUMNS)
      .eq('clinic_id', clinicId)
      .eq('date', dayKey)
      .order('date', { ascending: false }),
  );
}

/**
 * A sheet's figures (unless `figures` is false) and the page of its list from `offset`, as
 * the server counts them for the caller's current clinic.
 */
export async function readSheetPage(
  args: SheetArgs,
  offset: number,
  limit: number,
  figures: boolean,
): Promise<{ data: SheetAnswer | null; error: { message: string } | null }> {
  const { data, error } = await backendClient.rpc<SheetAnswer>('dashboard_sheet', {
    ...args,
    p_offset: offset,
    p_limit: limit,
    p_figures: figures,
  });
  if (error) return { data: null, error };
  if (!data || !Array.isArray(data.rows) || (figures && !data.figures))
    return { data: null, error: { message: 'The sheet answered no figures.' } };
  return { data, error: null };
}
