import { buildCsv } from '../../foundation/csv/csvText';
import { clinicToday } from '../../billing/financeDates';

export const LAB_ORDER_STATUSES = [
  { value: 'draft', label: 'Draft', tone: 'grey' },
  { value: 'sent', label: 'Sent', tone: 'blue' },
  { value: 'in_progress', label: 'In Progress', tone: 'amber' },
  { value: 'received', label: 'Received', tone: 'emerald' },
  { value: 'cancelled', label: 'Cancelled', tone: 'rose' },
] as const;

/** A lab order's fields as typed into a form. */
export interface LabOrderFields {
  lab_name: string;
  work_type: string;
  teeth_nos: string;
  shade: string;
  /** YYYY-MM-DD. */
  due_date: string;
  /** Rupees as typed. */
  cost: string;
  notes: string;
  status: string;
}

export interface LabOrder {
  id: string;
  patient_id: string;
  lab_name: string | null;
  work_type: string | null;
  teeth_nos: string | null;
  shade: string | null;
  due_date: string | null;
  cost: number;
  notes: string | null;
  status: string;
  received_at: string | null;
  created_at: string;
  patient_name: string;
  patient_phone: string;
}

export interface LabPartner {
  id: string;
  name: string;
  contact: string | null;
  email: string | null;
  address: string | null;
  status: string | null;
}

const DAY_MS = 86_400_000;

/** A read order row with its patient embed: the cost as a number, the patient's name and phone. */
export function labOrderFromRow(row: Record<string, unknown>): LabOrder {
  const patient = (row.patients ?? null) as { name?: unknown; phone?: unknown } | null;
  const cost = Number(row.cost);
  return {
    ...(row as unknown as LabOrder),
    cost: Number.isFinite(cost) ? cost : 0,
    patient_name:
      typeof patient?.name === 'string' && patient.name ? patient.name : 'Unknown Patient',
    patient_phone: typeof patient?.phone === 'string' ? patient.phone : '',
  };
}

export function statusTone(status: string): string {
  return LAB_ORDER_STATUSES.find((s) => s.value === status)?.tone ?? 'grey';
}

/** The status's label; a value outside the list shows as stored. */
export function statusLabel(status: string): string {
  return LAB_ORDER_STATUSES.find((s) => s.value === status)?.label ?? status;
}

const isOpen = (order: LabOrder) => order.status === 'sent' || order.status === 'in_progress';

export interface LabFigures {
  open: number;
  turnaroundDays: number | null;
  spend: number;
}

export function labFigures(orders: readonly LabOrder[]): LabFigures {
  const open = orders.filter(isOpen);
  const returned = orders.filter((order) => order.received_at);
  const turnaround = returned.length
    ? returned.reduce(
        (sum, order) =>
          sum + (Date.parse(order.received_at!) - Date.parse(order.created_at)) / DAY_MS,
        0,
      ) / returned.length
    : null;
  return {
    open: open.length,
    turnaroundDays: turnaround,
    spend: open.reduce((sum, o) => sum + o.cost, 0),
  };
}

export const rupees = (amount: number) =>
  new Intl.NumberFormat('en-IN', {
    style: 'currency',
    currency: 'INR',
    minimumFractionDigits: 2,
  }).format(amount);

/** The status change's columns: moving into received from another status stamps received_at. */
export function statusChange(
  order: LabOrder,
  status: string,
  now: Date = new Date(),
): Record<string, unknown> {
  return status === 'received' && order.status !== 'received'
    ? { status, received_at: now.toISOString() }
    : { status };
}

/** Whether an order's cost is booked: only a positive cost on an order not cancelled. */
export function booksCost(cost: number, status: string): boolean {
  return cost > 0 && status !== 'cancelled';
}

/** What a lab order's work is called in the cash book and on the lab's bill. */
export function labWorkDescription(workType: string, patientName: string): string {
  return `Lab Work: ${workType} (${patientName})`;
}

/** The cash-book row booking a lab order's cost: a cash expense filed under the clinics' day. */
export function labExpenseEntry(
  labName: string,
  description: string,
  cost: number,
  now: Date = new Date(),
): Record<string, unknown> {
  return {
    entry_date: clinicToday(now),
    entity_type: 'expense',
    entity_name: labName,
    description,
    category: 'Lab Fees',
    amount: cost,
    direction: 'out',
    payment_method: 'Cash',
  };
}

export function filterOrders(
  orders: readonly LabOrder[],
  search: string,
  status: string,
): LabOrder[] {
  const text = search.toLowerCase();
  return orders.filter(
    (order) =>
      (status === 'All' || order.status === status) &&
      [order.patient_name, order.lab_name, order.work_type].some((v) =>
        (v ?? '').toLowerCase().includes(text),
      ),
  );
}

export function filterPartners(partners: readonly LabPartner[], search: string): LabPartner[] {
  const text = search.toLowerCase();
  return partners.filter(
    (partner) =>
      partner.name.toLowerCase().includes(text) || (partner.contact ?? '').includes(search),
  );
}

export function ordersCsv(orders: readonly LabOrder[]): string {
  return buildCsv([
    ['Work Type', 'Patient', 'Lab Partner', 'Due Date', 'Cost', 'Status'],
    ...orders.map((o) => [
      o.work_type,
      o.patient_name,
      o.lab_name,
      o.due_date,
      String(o.cost),
      o.status,
    ]),
  ]);
}

export function partnersCsv(partners: readonly LabPartner[]): string {
  return buildCsv([
    ['Laboratory', 'Contact', 'Email', 'Address'],
    ...partners.map((p) => [p.name, p.contact, p.email, p.address]),
  ]);
}

/** The proposed due date: the UTC calendar date five days from now. */
export function proposedDueDate(now: number = Date.now()): string {
  return new Date(now + 5 * DAY_MS).toISOString().slice(0, 10);
}

/** "25/06/2025". */
export function numericDate(date: string | null): string {
  if (!date) return '—';
  const [y, m, d] = date.split('-');
  return d && m && y ? `${d.slice(0, 2)}/${m}/${y}` : date;
}
