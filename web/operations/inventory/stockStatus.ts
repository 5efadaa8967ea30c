export const EXPIRY_WARNING_DAYS = 30;
export const MOVEMENT_WINDOW_DAYS = 30;

const DAY_MS = 86_400_000;

export type StockStatusLabel = 'Expired' | 'Expiring soon' | 'Low stock' | 'OK';
export type StockColour = 'red' | 'amber' | 'green';

export interface StockLevels {
  quantity: number | null;
  reorder_level: number | null;
  expiry_date: string | null;
}

/** Whole days from now to the date's midnight UTC, rounded up: today 0, yesterday -1. */
export function daysUntil(date: string, now: number = Date.now()): number {
  return Math.ceil((Date.parse(`${date}T00:00:00Z`) - now) / DAY_MS);
}

export function stockStatus(
  item: StockLevels,
  now: number = Date.now(),
): { label: StockStatusLabel; colour: StockColour } {
  if (item.expiry_date) {
    const days = daysUntil(item.expiry_date, now);
    if (days < 0) return { label: 'Expired', colour: 'red' };
    if (days <= EXPIRY_WARNING_DAYS) return { label: 'Expiring soon', colour: 'amber' };
  }
  const reorder = Number(item.reorder_level ?? 0);
  if (reorder > 0 && Number(item.quantity ?? 0) <= reorder) {
    return { label: 'Low stock', colour: 'amber' };
  }
  return { label: 'OK', colour: 'green' };
}

export function needsAttention(item: StockLevels, now: number = Date.now()): boolean {
  return stockStatus(item, now).label !== 'OK';
}

/**
 * The change a movement asks for: the typed quantity, negative for a use. Nothing for a
 * quantity that is missing, 0 or negative.
 */
export function movementDelta(type: 'used' | 'restock', quantityText: string): number | null {
  const quantity = Number.parseFloat(quantityText);
  if (!Number.isFinite(quantity) || quantity <= 0) return null;
  return type === 'restock' ? quantity : -quantity;
}

/** A typed decimal, 0 when unreadable. */
export function decimalOrZero(text: string): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : 0;
}

/** Keeps only digits and "." of what was typed in a number box. */
export function numberBoxText(text: string): string {
  return text.replace(/[^\d.]/g, '');
}
