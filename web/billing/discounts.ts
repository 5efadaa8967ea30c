import type { DiscountType, InvoiceDiscountRow } from './billingRecords';
import { parseMoney, percentOf, readMoney, toAmount, type Money } from './money';

const VALUE_COLUMNS = ['amount', 'discount_amount', 'discount_value'] as const;

/** A discount's number: `amount`, else `discount_amount`, else `discount_value`, else 0. */
export function discountValue(row: Partial<InvoiceDiscountRow>): number {
  for (const column of VALUE_COLUMNS) {
    const value = parseMoney(row[column]);
    if (value) return toAmount(value);
  }
  return 0;
}

/** "percent" only when stored so; a missing or other type is a fixed rupee discount. */
export function discountType(row: Partial<InvoiceDiscountRow>): DiscountType {
  return row.discount_type === 'percent' ? 'percent' : 'fixed';
}

/** The four number columns every discount write fills with the one value. */
export function discountValueColumns(value: number) {
  return { amount: value, discount_amount: value, discount_value: value, value };
}

/** The rupees the discounts take off a gross total: a percent one is a share of that total. */
export function discountedSum(gross: Money, discounts: readonly Partial<InvoiceDiscountRow>[]) {
  let discounted = readMoney(0);
  for (const row of discounts) {
    const value = readMoney(discountValue(row));
    discounted = discounted.plus(discountType(row) === 'percent' ? percentOf(gross, value) : value);
  }
  return discounted;
}
