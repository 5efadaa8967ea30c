import type {
  InvoiceDiscountRow,
  InvoiceItemRow,
  InvoicePaymentRow,
  InvoiceRow,
} from './billingRecords';
import { discountedSum } from './discounts';
import { maxMoney, readMoney, sumMoney, toAmount, type Money } from './money';

/** What an issued invoice shows: gross, GST split, later discounts, due, paid and balance. */
export interface IssuedAmounts {
  gross: number;
  rate: number;
  base: number;
  gst: number;
  discounts: number;
  due: number;
  paid: number;
  balance: number;
  paidShare: number;
}

type AmountInvoice = Pick<InvoiceRow, 'total_amount' | 'cgst_percent' | 'sgst_percent'>;
type AmountLine = Pick<InvoiceItemRow, 'qty' | 'unit_price'>;

function linesTotal(items: readonly AmountLine[]): Money {
  let total = readMoney(0);
  for (const line of items)
    total = total.plus(readMoney(line.qty).times(readMoney(line.unit_price)));
  return total;
}

/**
 * The amounts of a loaded invoice, exactly. A stored total of 0 (or unreadable) falls back to
 * the lines; percentage discounts are taken of the gross total; due and balance never go
 * below 0.
 */
export function issuedAmounts(
  invoice: AmountInvoice,
  items: readonly AmountLine[],
  discounts: readonly Partial<InvoiceDiscountRow>[],
  payments: readonly Pick<InvoicePaymentRow, 'amount'>[],
): IssuedAmounts {
  const zero = readMoney(0);
  const stored = readMoney(invoice.total_amount);
  const gross = stored.gt(0) || stored.lt(0) ? stored : linesTotal(items);
  const rate = readMoney(invoice.cgst_percent).plus(readMoney(invoice.sgst_percent));
  const base = rate.gt(0) ? gross.div(rate.div(100).plus(1)) : gross;
  const discounted = discountedSum(gross, discounts);
  const due = maxMoney(zero, gross.minus(discounted));
  const paid = sumMoney(payments.map((payment) => payment.amount));
  const balance = maxMoney(zero, due.minus(paid));
  return {
    gross: toAmount(gross),
    rate: toAmount(rate),
    base: toAmount(base),
    gst: toAmount(gross.minus(base)),
    discounts: toAmount(discounted),
    due: toAmount(due),
    paid: toAmount(paid),
    balance: toAmount(balance),
    paidShare: due.gt(0) ? Math.round(paid.div(due).times(100).toNumber()) : 0,
  };
}

/** Rounded half up to the paisa, as amounts are shown. */
function toPaisa(value: Money): Money {
  return value.round(2, 1);
}

/**
 * The amount a payment records: what was typed, or the balance exactly when the two agree at
 * the paisa, so a bill shown as ₹1,456.78 is settled by paying ₹1,456.78.
 */
export function settledAmount(typed: number, balance: number): number {
  const entered = readMoney(typed);
  const owed = readMoney(balance);
  return toPaisa(entered).eq(toPaisa(owed)) ? balance : typed;
}

/** Why a payment of `amount` cannot be taken against `balance`, or null when it can. */
export function paymentRefusal(amount: number, balance: number): string | null {
  if (!(amount > 0)) return 'Enter a valid payment amount.';
  if (toPaisa(readMoney(amount)).gt(toPaisa(readMoney(balance)))) {
    return 'Payment cannot exceed the balance due.';
  }
  return null;
}

/** Whole calendar days from a YYYY-MM-DD day to another, both read as calendar dates. */
export function calendarDaysBetween(from: string, to: string): number {
  const day = (text: string) => {
    const [y, m, d] = text.slice(0, 10).split('-').map(Number);
    return Date.UTC(y, m - 1, d);
  };
  return Math.round((day(to) - day(from)) / 86_400_000);
}

/** "Today", "Yesterday" or "N days ago", counted from the payment's day to today's local date. */
export function lastPaymentDays(paidOn: string, today: string): string {
  const days = calendarDaysBetween(paidOn, today);
  if (days <= 0) return 'Today';
  if (days === 1) return 'Yesterday';
  return `${days} days ago`;
}

/** The amount still due after each payment, in the given (receipt) order, never below 0. */
export function remainingAfterEach(
  due: number,
  payments: readonly Pick<InvoicePaymentRow, 'amount'>[],
): number[] {
  let left = readMoney(due);
  return payments.map((payment) => {
    left = left.minus(readMoney(payment.amount));
    return toAmount(maxMoney(readMoney(0), left));
  });
}
