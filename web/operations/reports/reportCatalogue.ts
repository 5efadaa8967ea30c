import {
  AlertCircle,
  BarChart3,
  Beaker,
  CalendarX,
  ClipboardCheck,
  CreditCard,
  IndianRupee,
  Pill,
  Receipt,
  Stethoscope,
  Users,
  UserCheck,
  type LucideIcon,
} from 'lucide-react';

export interface ReportEntry {
  type: string;
  name: string;
  desc: string;
  category: 'Financial' | 'Operational' | 'Clinical';
  icon: LucideIcon;
  accent: string;
}

export const REPORT_CATALOGUE: readonly ReportEntry[] = [
  {
    type: 'monthly_revenue',
    name: 'Monthly Revenue',
    desc: 'Total collections, payment modes and revenue breakdown.',
    category: 'Financial',
    icon: IndianRupee,
    accent: 'emerald',
  },
  {
    type: 'outstanding_invoices',
    name: 'Outstanding Invoices',
    desc: 'Pending & overdue invoices with patient details.',
    category: 'Financial',
    icon: AlertCircle,
    accent: 'amber',
  },
  {
    type: 'payment_methods',
    name: 'Payment Methods',
    desc: 'Analysis of cash, UPI, card and other collection modes.',
    category: 'Financial',
    icon: CreditCard,
    accent: 'blue',
  },
  {
    type: 'expense_summary',
    name: 'Expense Summary',
    desc: 'Clinic expenditure overview with category breakdown.',
    category: 'Financial',
    icon: Receipt,
    accent: 'rose',
  },
  {
    type: 'chair_utilization',
    name: 'Chair Utilization',
    desc: 'Slot fill rate, idle time and peak hours analysis.',
    category: 'Operational',
    icon: BarChart3,
    accent: 'violet',
  },
  {
    type: 'patient_flow',
    name: 'Patient Flow',
    desc: 'New vs returning patients, visit frequency and drop-off.',
    category: 'Operational',
    icon: Users,
    accent: 'teal',
  },
  {
    type: 'staff_performance',
    name: 'Staff Performance',
    desc: 'Doctor-wise patient counts, collections and attendance.',
    category: 'Operational',
    icon: UserCheck,
    accent: 'indigo',
  },
  {
    type: 'no_show_analysis',
    name: 'No-show Analysis',
    desc: 'Cancellation and no-show rates by day and provider.',
    category: 'Operational',
    icon: CalendarX,
    accent: 'amber',
  },
  {
    type: 'treatment_completion',
    name: 'Treatment Completion',
    desc: 'Plan acceptance, completion rates and pending treatments.',
    category: 'Clinical',
    icon: ClipboardCheck,
    accent: 'teal',
  },
  {
    type: 'procedure_breakdown',
    name: 'Procedure Breakdown',
    desc: 'Most performed procedures with frequency and revenue.',
    category: 'Clinical',
    icon: Stethoscope,
    accent: 'pink',
  },
  {
    type: 'lab_orders',
    name: 'Lab Orders',
    desc: 'Lab order status, turnaround time and vendor summary.',
    category: 'Clinical',
    icon: Beaker,
    accent: 'violet',
  },
  {
    type: 'prescription_summary',
    name: 'Prescription Summary',
    desc: 'Most prescribed medications, frequency and patient reach.',
    category: 'Clinical',
    icon: Pill,
    accent: 'rose',
  },
];

export const REPORT_CATEGORY_STYLES: Record<string, string> = {
  Financial: 'emerald',
  Operational: 'violet',
  Clinical: 'sky',
};

/** Icon colour classes per accent, written out so the style sheet keeps them. */
export const ACCENT_CLASSES: Record<string, string> = {
  emerald: 'bg-emerald-50 text-emerald-600',
  amber: 'bg-amber-50 text-amber-600',
  blue: 'bg-blue-50 text-blue-600',
  rose: 'bg-rose-50 text-rose-600',
  violet: 'bg-violet-50 text-violet-600',
  teal: 'bg-teal-50 text-teal-600',
  indigo: 'bg-indigo-50 text-indigo-600',
  pink: 'bg-pink-50 text-pink-600',
  grey: 'bg-gray-100 text-gray-500',
};

export function catalogueEntry(type: string): ReportEntry | undefined {
  return REPORT_CATALOGUE.find((entry) => entry.type === type);
}
