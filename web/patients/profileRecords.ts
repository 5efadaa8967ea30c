/** What the patient profile works out from the patient's lists: pure, so the tabs only draw. */
import { amountDue, amountOwed } from '../billing/amountOwed';
import type { InvoiceDiscountRow } from '../billing/billingRecords';
import { readMoney, sumMoney, toAmount } from '../billing/money';
import { readChartMap } from '../clinical/storedChart';
import { isEmptyChartEntry } from '../clinical/toothChanges';
import {
  isPlainObject,
  readNumber,
  readText,
  readTextList,
} from '../foundation/backend/storedValues';
import { withDoctorTitle } from '../foundation/ui/doctorTitle';
import { localDateKey, type AppointmentRow } from './patientRecords';

export type ChartEntry = Record<string, unknown> & {
  toothLabel?: string;
  toothName?: string;
  procedure?: string;
  procedureFee?: number | string | null;
  planStatus?: string;
  conditions?: string[];
  diagnosis?: string;
};

export interface ProfileCasePaper {
  id: string;
  visit_number: number | null;
  status: string | null;
  chief_complaints?: string[] | null;
  created_at: string | null;
  doctor_name?: string | null;
  dental_chart?: Record<string, ChartEntry> | null;
  next_visit?: string | null;
}

export interface ProfileInvoice {
  id: string;
  invoice_number: string | null;
  /** Rupees, as a number or a text holding one; missing counts as 0. */
  total_amount: number | string | null;
  paid_amount: number | string | null;
  status: string | null;
  created_at: string | null;
  /** The discounts granted after issue, when the read embeds them. */
  invoice_discounts?: readonly Partial<InvoiceDiscountRow>[] | null;
}

export interface Medication {
  medicine?: string;
  dose?: string;
  duration?: string;
  instructions?: string;
  [field: string]: unknown;
}

export interface ProfilePrescription {
  id: string;
  created_at: string | null;
  medications?: Medication[] | null;
  [column: string]: unknown;
}

/**
 * A stored case paper as the profile draws it: a complaint stored as one text is a list of one,
 * a visit number written as text a number, and a value that cannot be read is left out.
 */
export function readProfileCasePaper(row: Record<string, unknown>): ProfileCasePaper {
  return {
    id: readText(row.id) ?? '',
    visit_number: readNumber(row.visit_number) ?? null,
    status: readText(row.status) ?? null,
    chief_complaints: readTextList(row.chief_complaints) ?? [],
    created_at: readText(row.created_at) ?? null,
    doctor_name: readText(row.doctor_name) ?? null,
    dental_chart: readChartMap(row.dental_chart) ?? {},
    next_visit: readText(row.next_visit) ?? null,
  };
}

/**
 * A stored prescription with its medicines as a list of entries: a medicine stored as a bare
 * text is its name, and anything else in the list is left out.
 */
export function readProfilePrescription<T extends { medications?: unknown }>(
  row: T,
): T & { medications: Medication[] } {
  const stored = row.medications;
  const items = Array.isArray(stored) ? stored : stored == null ? [] : [stored];
  const medications = items.flatMap((item): Medication[] => {
    if (isPlainObject(item)) {
      const medicine = readText(item.medicine);
      return [{ ...item, medicine }];
    }
    const medicine = readText(item);
    return medicine ? [{ medicine }] : [];
  });
  return { ...row, medications };
}

const byVisit = (a: ProfileCasePaper, b: ProfileCasePaper) =>
  (a.visit_number ?? 0) - (b.visit_number ?? 0);

/** The case paper with the highest visit number, or null. */
export function latestCasePaper(papers: readonly ProfileCasePaper[]): ProfileCasePaper | null {
  return [...papers].sort(byVisit).at(-1) ?? null;
}

/**
 * Whether an entry marks its tooth: it holds more than the tooth's label and name and the
 * panel's work-type choice. An entry whose procedures were all taken off the plan marks nothing.
 */
function marksTooth(entry: ChartEntry): boolean {
  const { workType: _workType, ...recorded } = entry;
  return !isEmptyChartEntry(recorded);
}

/**
 * Every tooth's latest entry over the papers, oldest visit first: a later paper replaces an
 * earlier entry (one that marks nothing clears it), and a tooth keeps the place at which it was
 * first marked.
 */
export function mergedChart(papers: readonly ProfileCasePaper[]): Map<string, ChartEntry> {
  const merged = new Map<string, ChartEntry>();
  for (const paper of [...papers].sort(byVisit)) {
    for (const [key, entry] of Object.entries(paper.dental_chart ?? {})) {
      if (!entry || typeof entry !== 'object') continue;
      if (marksTooth(entry)) merged.set(key, entry);
      else merged.delete(key);
    }
  }
  return merged;
}

/** The entries of a chart that carry a procedure, in the chart's key order. */
export function plannedEntries(chart: Record<string, ChartEntry> | null | undefined): ChartEntry[] {
  return Object.values(chart ?? {}).filter((entry) => Boolean(entry?.procedure));
}

export function startingDentition(age: number | null | undefined): 'adult' | 'child' {
  return typeof age === 'number' && age < 13 ? 'child' : 'adult';
}

/** The patient's earliest pending or confirmed appointment from today's local date on. */
export function nextBooking(
  appointments: readonly AppointmentRow[],
  patientId: string,
  now: Date,
): AppointmentRow | null {
  const today = localDateKey(now);
  let best: AppointmentRow | null = null;
  let bestKey = '';
  for (const row of appointments) {
    if (row.patient_id !== patientId || !row.date || row.date < today) continue;
    if (row.status !== 'pending' && row.status !== 'confirmed') continue;
    const key = `${row.date}T${row.time ?? ''}`;
    if (best === null || key < bestKey) {
      best = row;
      bestKey = key;
    }
  }
  return best;
}

/** A stored amount of rupees: a number or a text holding one; anything else is 0. */
export function rupees(value: number | string | null | undefined): number {
  const number = typeof value === 'number' ? value : Number(value ?? 0);
  return Number.isFinite(number) ? number : 0;
}

export interface BillingTotals {
  billed: number;
  paid: number;
  due: number;
}

/** Billed and paid as stored; due is what the bills ask after discounts less what was paid. */
export function billingTotals(invoices: readonly ProfileInvoice[]): BillingTotals {
  const due = invoices.reduce((sum, invoice) => sum.plus(amountDue(invoice)), readMoney(0));
  const billed = sumMoney(invoices.map((invoice) => invoice.total_amount));
  const paid = sumMoney(invoices.map((invoice) => invoice.paid_amount));
  return { billed: toAmount(billed), paid: toAmount(paid), due: toAmount(due.minus(paid)) };
}

const createdTime = (row: { created_at: string | null }) => Date.parse(row.created_at ?? '') || 0;

/** Invoices with a balance above zero, newest first. */
export function invoicesWithBalance(invoices: readonly ProfileInvoice[]): ProfileInvoice[] {
  return invoices
    .filter((invoice) => amountOwed(invoice) > 0)
    .sort((a, b) => createdTime(b) - createdTime(a));
}

export function oldestWithBalance(invoices: readonly ProfileInvoice[]): ProfileInvoice | null {
  return invoicesWithBalance(invoices).at(-1) ?? null;
}

/** Where the Overview's "Record payment" goes: nowhere, straight to one invoice, or a pick. */
export type PaymentRoute =
  | { kind: 'none' }
  | { kind: 'one'; invoice: ProfileInvoice }
  | { kind: 'pick'; invoices: ProfileInvoice[] };

export function paymentRoute(invoices: readonly ProfileInvoice[]): PaymentRoute {
  const open = invoicesWithBalance(invoices);
  if (open.length === 0) return { kind: 'none' };
  if (open.length === 1) return { kind: 'one', invoice: open[0] };
  return { kind: 'pick', invoices: open };
}

export type InvoiceStatusFilter = 'all' | 'draft' | 'pending' | 'partial' | 'paid';
export type SortOrder = 'newest' | 'oldest';

export function filterInvoices(
  invoices: readonly ProfileInvoice[],
  search: string,
  status: InvoiceStatusFilter,
  order: SortOrder,
): ProfileInvoice[] {
  const text = search.trim().toLowerCase();
  const sign = order === 'newest' ? -1 : 1;
  return invoices
    .filter((invoice) => (invoice.invoice_number ?? '').toLowerCase().includes(text))
    .filter((invoice) => status === 'all' || invoice.status === status)
    .sort((a, b) => sign * (createdTime(a) - createdTime(b)));
}

/** How an invoice's status reads: anything but draft, partial or paid is unpaid. */
export function invoiceStatusLabel(status: string | null): 'Paid' | 'Draft' | 'Partial' | 'Unpaid' {
  if (status === 'paid') return 'Paid';
  if (status === 'draft') return 'Draft';
  if (status === 'partial') return 'Partial';
  return 'Unpaid';
}

export function medicineNames(prescription: ProfilePrescription): string {
  return (prescription.medications ?? [])
    .map((medication) => medication?.medicine)
    .filter(Boolean)
    .join(', ');
}

export interface ActivityEvent {
  time: string;
  tag: string;
  amount?: number;
  detail?: string;
}

export interface ActivitySources {
  registeredAt: string | null;
  appointments: readonly AppointmentRow[];
  casePapers: readonly ProfileCasePaper[];
  invoices: readonly ProfileInvoice[];
  prescriptions: readonly ProfilePrescription[];
}

const ACTIVITY_LIMIT = 20;

function appointmentInstant(row: AppointmentRow): string {
  return `${row.date ?? ''}T${row.time || '00:00'}`;
}

function doctorName(row: AppointmentRow): string | null {
  const doctor = row.doctors as { name?: string } | null | undefined;
  return doctor?.name ?? null;
}

/** The patient's file as a timeline, newest first, cut at twenty events. */
export function activityEvents(sources: ActivitySources): ActivityEvent[] {
  const events: ActivityEvent[] = [];
  if (sources.registeredAt) events.push({ time: sources.registeredAt, tag: 'Patient registered' });
  for (const row of sources.appointments) {
    const doctor = doctorName(row);
    events.push({
      time: appointmentInstant(row),
      tag: 'Appointment',
      detail: `${doctor ? withDoctorTitle(doctor) : 'Unassigned'} · ${row.status ?? ''}`,
    });
  }
  for (const paper of sources.casePapers) {
    events.push({
      time: paper.created_at ?? '',
      tag: 'Case paper created',
      detail: `Visit #${paper.visit_number ?? ''}`,
    });
  }
  for (const invoice of sources.invoices) {
    events.push({
      time: invoice.created_at ?? '',
      tag: 'Invoice created',
      detail: invoice.invoice_number ?? undefined,
      amount: rupees(invoice.total_amount),
    });
  }
  for (const prescription of sources.prescriptions) {
    events.push({
      time: prescription.created_at ?? '',
      tag: 'Prescription written',
      detail: medicineNames(prescription) || 'No medications listed',
    });
  }
  return events
    .sort((a, b) => (Date.parse(b.time) || 0) - (Date.parse(a.time) || 0))
    .slice(0, ACTIVITY_LIMIT);
}

export interface VisitEntry {
  key: string;
  label: string;
  time: string;
  status: string;
  doctor: string;
  casePaperId: string | null;
}

export function firstComplaint(paper: ProfileCasePaper): string {
  return paper.chief_complaints?.find(Boolean) ?? 'General Checkup';
}

/** The Visits tab's entries: the registration and one per case paper, searched and ordered. */
export function visitEntries(
  registeredAt: string | null,
  papers: readonly ProfileCasePaper[],
  search: string,
  order: SortOrder,
): VisitEntry[] {
  const entries: VisitEntry[] = [
    {
      key: 'registration',
      label: 'Registered at the front desk',
      time: registeredAt ?? '',
      status: 'registered',
      doctor: 'No doctor recorded',
      casePaperId: null,
    },
    ...papers.map((paper) => ({
      key: paper.id,
      label: `Visit #${paper.visit_number ?? ''} — ${firstComplaint(paper)}`,
      time: paper.created_at ?? '',
      status: paper.status ?? '',
      doctor: paper.doctor_name || 'Not Assigned',
      casePaperId: paper.id,
    })),
  ];
  const text = search.toLowerCase();
  const sign = order === 'newest' ? -1 : 1;
  return entries
    .filter((entry) => entry.label.toLowerCase().includes(text))
    .sort((a, b) => sign * ((Date.parse(a.time) || 0) - (Date.parse(b.time) || 0)));
}

/** The first "_" shown as a blank: "in_progress" reads "in progress". */
export function planStatusText(status: string): string {
  return status.replace('_', ' ');
}

/** Whole days from an instant to now, never below zero. */
export function daysSince(instant: string | null, now: Date): number {
  const t = Date.parse(instant ?? '');
  if (Number.isNaN(t)) return 0;
  return Math.max(0, Math.floor((now.getTime() - t) / 86_400_000));
}
