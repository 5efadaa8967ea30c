/**
 * The billing tables as the client reads and writes them. Ids are UUIDs made by the backend,
 * dates are YYYY-MM-DD text, instants ISO 8601 text. Amounts are plain rupees stored exactly as
 * computed; read them with `readAmount` (money.ts), since older rows may hold numeric text.
 */

export type InvoiceStatus = 'draft' | 'pending' | 'partial' | 'paid';
export type DiscountType = 'percent' | 'fixed';
export type InvoiceItemType = 'treatment' | 'medication' | 'custom';
export type LedgerDirection = 'in' | 'out';
export type LedgerEntityType = 'invoice' | 'expense';
export type VendorTransactionDirection = 'bill' | 'payment';
export type VendorTransactionSource = 'manual' | 'lab_order';
export type PettyCashKind = 'topup' | 'spend' | 'adjustment';

/** One bill, filed under the root clinic. */
export interface InvoiceRow {
  id: string;
  clinic_id: string;
  patient_id: string;
  appointment_id: string | null;
  case_paper_id: string | null;
  invoice_number: string;
  /** Empty on a draft; at finalising the lines' descriptions joined by ", ". */
  treatment_description: string | null;
  /** A fallback text for printing; no screen writes it. */
  description?: string | null;
  total_amount: number | string | null;
  paid_amount: number | string | null;
  /** The finalising discount in rupees (a percentage is turned into rupees first). */
  discount: number | string | null;
  discount_type: DiscountType | null;
  cgst_percent: number | string | null;
  sgst_percent: number | string | null;
  status: InvoiceStatus | string;
  finalized_at: string | null;
  created_at: string;
  work_done?: string | null;
  payment_method?: string | null;
  /** The billed patient, when the read embeds `patients(name, phone)`. */
  patients?: { name: string | null; phone: string | null } | null;
  /** The discounts granted after issue, when the read embeds them. */
  invoice_discounts?: readonly Partial<InvoiceDiscountRow>[] | null;
}

/** A line of an invoice, shown in `created_at` order. */
export interface InvoiceItemRow {
  id: string;
  invoice_id: string;
  description: string;
  qty: number | string | null;
  unit_price: number | string | null;
  item_type: InvoiceItemType | string;
  sac_code: string | null;
  tooth_no: string | null;
  created_at: string;
}

/**
 * A discount granted after issue. The four number columns carry the same value; read it with
 * `discountValue` (discounts.ts), which also copes with tables that lack some of them.
 */
export interface InvoiceDiscountRow {
  id: string;
  invoice_id: string;
  amount?: number | string | null;
  discount_amount?: number | string | null;
  discount_value?: number | string | null;
  value?: number | string | null;
  discount_type?: DiscountType | string | null;
  reason: string | null;
  created_at: string;
}

/** A part payment; each one is a receipt. */
export interface InvoicePaymentRow {
  id: string;
  invoice_id: string;
  amount: number | string;
  /** "Cash", "UPI", "Card" or "Bank Transfer"; missing shows as "Cash". */
  payment_method: string | null;
  /** Midnight UTC of the chosen payment day. */
  paid_at: string | null;
  note: string | null;
  created_at?: string | null;
}

/** A money movement of the cash book; the server stamps its clinic. */
export interface LedgerEntryRow {
  id: string;
  entry_date: string;
  entity_type: LedgerEntityType;
  entity_name: string;
  description: string;
  category: string;
  amount: number | string;
  direction: LedgerDirection;
  payment_method: string;
  notes: string | null;
  invoice_id?: string | null;
  created_at: string;
}

/** A supplier and what the clinic owes it; `amount_owed` moves only through transactions. */
export interface VendorRow {
  id: string;
  clinic_id: string;
  name: string;
  category: string;
  contact_person: string | null;
  phone: string | null;
  email: string | null;
  gst_number: string | null;
  address: string | null;
  amount_owed: number | string;
  created_at: string;
}

/** A vendor bill or payment; only ever inserted. */
export interface VendorTransactionRow {
  clinic_id: string;
  vendor_id: string;
  direction: VendorTransactionDirection;
  amount: number;
  description: string | null;
  entry_date: string;
  source: VendorTransactionSource;
  source_id: string | null;
}

/** An entry of the cash drawer (the float). */
export interface PettyCashEntryRow {
  id: string;
  clinic_id: string;
  kind: PettyCashKind;
  what_for: string;
  category: string | null;
  direction: LedgerDirection;
  amount: number | string;
  entry_date: string;
  created_at: string;
}
