/** What a My Patients visit card shows of one appointment and what hangs on it. */
import { capitalise } from './patientRecords';

const VISIT_DATE = new Intl.DateTimeFormat('en-US', {
  month: 'short',
  day: 'numeric',
  year: 'numeric',
});

const AMOUNT = new Intl.NumberFormat('en-IN', { maximumFractionDigits: 2 });

/** A YYYY-MM-DD date taken as local midnight, as "Mar 5, 2025"; unformattable text unchanged. */
export function formatVisitDate(date: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return date;
  const day = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return Number.isNaN(day.getTime()) ? date : VISIT_DATE.format(day);
}

/** en-IN digit grouping, at most two decimals, no currency sign. */
export function formatAmount(value: number): string {
  return AMOUNT.format(value);
}

function amountOf(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? n : 0;
}

function firstOf(value: unknown): Record<string, unknown> | null {
  return Array.isArray(value) && value.length > 0 && typeof value[0] === 'object'
    ? (value[0] as Record<string, unknown>)
    : null;
}

export interface VisitCard {
  key: string;
  date: string;
  status: string;
  procedure: string | null;
  /** " — ₹" and the price, when the procedure has a non-zero one. */
  price: string | null;
  notes: string | null;
  medicines: string | null;
  invoices: string[];
}

export function visitCard(appointment: Record<string, unknown>, index: number): VisitCard {
  const treatment = firstOf(appointment.treatments);
  const prescription = firstOf(appointment.prescriptions);
  const procedure = typeof treatment?.procedure_name === 'string' ? treatment.procedure_name : null;
  const price = amountOf(treatment?.procedure_price);
  const medicines = Array.isArray(prescription?.medications)
    ? (prescription.medications as unknown[])
        .map((m) => (m && typeof m === 'object' ? (m as Record<string, unknown>).medicine : null))
        .filter((name): name is string => typeof name === 'string' && name !== '')
    : [];
  const invoices = Array.isArray(appointment.invoices) ? appointment.invoices : [];
  return {
    key: typeof appointment.id === 'string' ? appointment.id : String(index),
    date: formatVisitDate(String(appointment.date ?? '')),
    status: capitalise(String(appointment.status ?? '')),
    procedure: procedure || null,
    price: procedure && price !== 0 ? ` — ₹${formatAmount(price)}` : null,
    notes: typeof treatment?.notes === 'string' && treatment.notes ? treatment.notes : null,
    medicines: medicines.length ? medicines.join(', ') : null,
    invoices: invoices.map((invoice: Record<string, unknown>) => {
      const total = amountOf(invoice.total_amount);
      const balance = total - amountOf(invoice.paid_amount);
      return `₹${formatAmount(total)} — ${balance <= 0 ? 'Paid in Full' : `Bal ₹${formatAmount(balance)}`}`;
    }),
  };
}
