import type { VendorRow } from './billingRecords';
import { loweredTexts, searchRows } from './financeFigures';
import { readMoney, sumMoney, toAmount } from './money';

type Owed = Pick<VendorRow, 'amount_owed'>;

/** What the clinic owes all its vendors together. */
export function totalOwed(vendors: readonly Owed[]): number {
  return toAmount(sumMoney(vendors.map((vendor) => vendor.amount_owed)));
}

/** "Owing" while something is owed; a balance of 0 or below (overpaid) is settled. */
export function isOwing(vendor: Owed): boolean {
  return readMoney(vendor.amount_owed).gt(0);
}

/** The vendors whose name holds the search text, letter case aside. */
export function vendorsMatching<V extends Pick<VendorRow, 'name'>>(
  vendors: readonly V[],
  search: string,
): V[] {
  return searchRows(
    vendors,
    loweredTexts(vendors, (vendor) => [vendor.name]),
    search,
  );
}
