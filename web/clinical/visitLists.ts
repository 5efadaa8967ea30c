/** The visit's lab orders and prescriptions as the lower card shows them. */

export interface LabOrderRow {
  id: string;
  lab_name: string | null;
  work_type: string | null;
  teeth_nos: string | null;
  due_date: string | null;
  status: string | null;
}

export interface Medicine {
  medicine?: string;
  dose?: string;
  duration?: string;
  instructions?: string;
}

export interface PrescriptionRow {
  id: string;
  chief_complaint: string | null;
  diagnosis: string | null;
  follow_up_date: string | null;
  general_instructions: string | null;
  medications: Medicine[];
  created_at: string;
  doctor_id?: string | null;
}

export const LAB_ORDER_COLUMNS = 'id,lab_name,work_type,teeth_nos,due_date,status';
export const PRESCRIPTION_COLUMNS =
  'id,chief_complaint,diagnosis,follow_up_date,general_instructions,medications,created_at,doctor_id';

function textOrNull(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

export function toLabOrders(rows: readonly Record<string, unknown>[]): LabOrderRow[] {
  return rows.map((row) => ({
    id: String(row.id),
    lab_name: textOrNull(row.lab_name),
    work_type: textOrNull(row.work_type),
    teeth_nos: textOrNull(row.teeth_nos),
    due_date: textOrNull(row.due_date),
    status: textOrNull(row.status),
  }));
}

function toMedicines(value: unknown): Medicine[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (item): item is Medicine => typeof item === 'object' && item !== null && !Array.isArray(item),
  );
}

export function toPrescriptions(rows: readonly Record<string, unknown>[]): PrescriptionRow[] {
  return rows.map((row) => ({
    id: String(row.id),
    chief_complaint: textOrNull(row.chief_complaint),
    diagnosis: textOrNull(row.diagnosis),
    follow_up_date: textOrNull(row.follow_up_date),
    general_instructions: textOrNull(row.general_instructions),
    medications: toMedicines(row.medications),
    created_at: textOrNull(row.created_at) ?? new Date().toISOString(),
    doctor_id: textOrNull(row.doctor_id),
  }));
}

/** One line per medicine of every prescription, newest prescription first. */
export function medicineLines(prescriptions: readonly PrescriptionRow[]) {
  return prescriptions.flatMap((prescription) =>
    prescription.medications.map((medicine, index) => ({ prescription, medicine, index })),
  );
}

const STATUS_TONES: Record<string, string> = {
  sent: 'bg-blue-100 text-blue-800 dark:bg-blue-950 dark:text-blue-200',
  in_progress: 'bg-amber-100 text-amber-800 dark:bg-amber-950 dark:text-amber-200',
  received: 'bg-green-100 text-green-800 dark:bg-green-950 dark:text-green-200',
  cancelled: 'bg-red-100 text-red-800 dark:bg-red-950 dark:text-red-200',
};
const GREY = 'bg-gray-100 text-gray-700 dark:bg-slate-800 dark:text-slate-300';

export function labStatusBadge(status: string | null): { text: string; tone: string } {
  const value = status ?? '';
  return { text: value.replace('_', ' ').toUpperCase(), tone: STATUS_TONES[value] ?? GREY };
}

/** "12 Mar" as en-GB, read as a UTC calendar date. */
export function shortDueDate(date: string): string {
  const day = new Date(`${date}T00:00:00Z`);
  if (Number.isNaN(day.getTime())) return date;
  return day.toLocaleDateString('en-GB', { day: '2-digit', month: 'short', timeZone: 'UTC' });
}
