export interface OfferForm {
  name: string;
  discountType: 'percentage' | 'fixed';
  percentOff: string;
  fixedAmount: string;
  validFrom: string;
  validTo: string;
  code: string;
  minBill: string;
  active: boolean;
}

export const EMPTY_OFFER_FORM: OfferForm = {
  name: '',
  discountType: 'percentage',
  percentOff: '',
  fixedAmount: '',
  validFrom: '',
  validTo: '',
  code: '',
  minBill: '',
  active: true,
};

export interface OfferRow {
  id: string;
  name: string;
  discount_type: string | null;
  percent_off: number | null;
  fixed_amount: number | null;
  valid_from: string | null;
  valid_to: string | null;
  code: string | null;
  min_bill: number | null;
  active: boolean;
  created_at?: string;
}

const numberOrNull = (text: string): number | null => (text.trim() === '' ? null : Number(text));
const textOf = (value: number | string | null) => (value === null ? '' : String(value));

export function formFromOffer(row: OfferRow): OfferForm {
  return {
    name: row.name,
    discountType: row.discount_type === 'fixed' ? 'fixed' : 'percentage',
    percentOff: textOf(row.percent_off),
    fixedAmount: textOf(row.fixed_amount),
    validFrom: row.valid_from ?? '',
    validTo: row.valid_to ?? '',
    code: row.code ?? '',
    minBill: textOf(row.min_bill),
    active: row.active,
  };
}

/**
 * The offer's columns, or the message that refuses the form: a percentage outside 0 to 100,
 * a negative amount or minimum bill, or a first day after the last.
 */
export function offerColumns(
  form: OfferForm,
): { row: Omit<OfferRow, 'id' | 'created_at'>; error: null } | { row: null; error: string } {
  const percent = form.discountType === 'percentage' ? numberOrNull(form.percentOff) : null;
  const amount = form.discountType === 'fixed' ? numberOrNull(form.fixedAmount) : null;
  const minBill = numberOrNull(form.minBill);
  if (percent !== null && !(percent >= 0 && percent <= 100)) {
    return { row: null, error: 'Percent off must be between 0 and 100.' };
  }
  if (amount !== null && !(amount >= 0)) {
    return { row: null, error: 'Amount off cannot be negative.' };
  }
  if (minBill !== null && !(minBill >= 0)) {
    return { row: null, error: 'Min bill cannot be negative.' };
  }
  if (form.validFrom && form.validTo && form.validFrom > form.validTo) {
    return { row: null, error: 'Valid from must not be after valid to.' };
  }
  return {
    row: {
      name: form.name.trim(),
      discount_type: form.discountType,
      percent_off: percent,
      fixed_amount: amount,
      valid_from: form.validFrom || null,
      valid_to: form.validTo || null,
      code: form.code.trim() || null,
      min_bill: minBill,
      active: form.active,
    },
    error: null,
  };
}

/** "10% off", "₹500 off". */
export function discountText(row: OfferRow): string {
  return row.discount_type === 'fixed'
    ? `₹${row.fixed_amount ?? 0} off`
    : `${row.percent_off ?? 0}% off`;
}

/** "2025-01-01 to —", or "No expiry" without either date. */
export function validityText(row: OfferRow): string {
  if (!row.valid_from && !row.valid_to) return 'No expiry';
  return `${row.valid_from ?? '—'} to ${row.valid_to ?? '—'}`;
}
