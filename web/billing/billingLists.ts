/** The fixed lists of the billing screens, each in the order shown; the first is the default. */

export interface ExpenseCategoryGroup {
  label: string;
  categories: readonly string[];
}

export const EXPENSE_CATEGORY_GROUPS: readonly ExpenseCategoryGroup[] = [
  {
    label: 'People',
    categories: ['Staff salary', 'Doctor / consultant fees', 'Staff welfare', 'Training & courses'],
  },
  {
    label: 'Premises & utilities',
    categories: [
      'Rent',
      'Electricity',
      'Water',
      'Internet & phone',
      'Housekeeping',
      'Biomedical waste',
      'Security',
      'Property tax & society',
    ],
  },
  {
    label: 'Clinical',
    categories: [
      'Dental materials',
      'Lab charges',
      'Medicines & pharmacy',
      'Retail',
      'Sterilisation supplies',
      'Imaging & X-ray',
      'Equipment purchase',
      'Equipment repair & AMC',
    ],
  },
  {
    label: 'Running the business',
    categories: [
      'Marketing & ads',
      'Software & subscriptions',
      'Professional fees',
      'Licences & registration',
      'Insurance',
      'Bank charges',
      'Taxes',
      'Loan / EMI',
      'Travel & fuel',
      'Printing & stationery',
      'Other',
    ],
  },
];

/** Cash-book categories besides the expense categories. */
export const PATIENT_PAYMENT_CATEGORY = 'Patient Payment';
export const LAB_FEES_CATEGORY = 'Lab Fees';

export const EXPENSE_PAYMENT_METHODS: readonly string[] = [
  'Cash',
  'UPI',
  'Card',
  'Bank Transfer',
  'Cheque',
];

/** Invoice payments offer the expense methods without the cheque. */
export const INVOICE_PAYMENT_METHODS: readonly string[] = EXPENSE_PAYMENT_METHODS.slice(0, 4);

export const VENDOR_CATEGORIES: readonly string[] = [
  'General',
  'Dental Lab',
  'Supplies',
  'Equipment',
  'Consultant',
  'Pharmacy / Medicines',
  'Other',
];

export const PETTY_CASH_SPEND_CATEGORIES: readonly string[] = [
  'Dental materials',
  'Lab charges',
  'Housekeeping',
  'Travel & fuel',
  'Printing & stationery',
  'Other',
];

/**
 * SAC codes of invoice lines: lines picked from the treatment price list carry the treatment
 * code, lines from the medication catalogue the medication code; custom and typed lines none.
 */
export const SAC_CODES = { treatment: '9993', medication: '3004' } as const;

/** The code a new line gets from where it was picked; editing a line keeps its code. */
export function sacCodeFor(source: 'treatment' | 'medication' | 'custom'): string | null {
  return source === 'custom' ? null : SAC_CODES[source];
}
