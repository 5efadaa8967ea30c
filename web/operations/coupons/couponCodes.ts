const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';
// The largest multiple of 36 that fits in a byte: bytes at or above it are drawn again, so
// every character is equally likely.
const ACCEPT_BELOW = 252;
const SUFFIX_LENGTH = 5;
const MAX_PREFIX = 12;
export const MAX_BATCH = 500;

/** Fills a byte array with cryptographically strong random values. */
export type RandomBytes = (bytes: Uint8Array) => void;

export const cryptoRandomBytes: RandomBytes = (bytes) => {
  crypto.getRandomValues(bytes);
};

/** The prefix of a code: its text before the first "-", or the whole code. */
export function couponPrefixOf(code: string): string {
  const dash = code.indexOf('-');
  return dash < 0 ? code : code.slice(0, dash);
}

/** The code after its first "-" (empty without one). */
export function couponRestOf(code: string): string {
  const dash = code.indexOf('-');
  return dash < 0 ? '' : code.slice(dash + 1);
}

/** Upper case, letters A-Z and digits only. */
export function cleanPrefix(text: string): string {
  return text.toUpperCase().replace(/[^A-Z0-9]/g, '');
}

function randomSuffix(random: RandomBytes): string {
  let suffix = '';
  const bytes = new Uint8Array(16);
  while (suffix.length < SUFFIX_LENGTH) {
    random(bytes);
    for (const byte of bytes) {
      if (byte >= ACCEPT_BELOW) continue;
      suffix += ALPHABET[byte % ALPHABET.length];
      if (suffix.length === SUFFIX_LENGTH) break;
    }
  }
  return suffix;
}

/** PREFIX-XXXXX: the prefix from `prefixSource` (at most 12 characters, else "OFFER"). */
export function makeCouponCode(
  prefixSource: string,
  random: RandomBytes = cryptoRandomBytes,
): string {
  const prefix = cleanPrefix(prefixSource).slice(0, MAX_PREFIX) || 'OFFER';
  return `${prefix}-${randomSuffix(random)}`;
}

/** The count typed in the box: its leading whole number, held between 1 and 500. */
export function couponCount(requested: string): number {
  const match = /^\s*([+-]?\d+)/.exec(requested);
  const count = match ? Number.parseInt(match[1], 10) : 0;
  return Math.min(MAX_BATCH, Math.max(1, count));
}

/**
 * The codes of a new batch: drawn under the newest coupon's prefix (else the campaign's name),
 * never one the campaign holds and never one twice.
 */
export function drawBatchCodes(
  campaignName: string,
  existingCodes: readonly string[],
  count: number,
  random: RandomBytes = cryptoRandomBytes,
): string[] {
  const newest = existingCodes.length ? couponPrefixOf(existingCodes[0]) : '';
  const source = newest || campaignName;
  const taken = new Set(existingCodes);
  const codes: string[] = [];
  while (codes.length < count) {
    const code = makeCouponCode(source, random);
    if (taken.has(code)) continue;
    taken.add(code);
    codes.push(code);
  }
  return codes;
}

export interface RenameStep {
  id: string;
  code: string;
}

/** The writes of a prefix rename: each coupon not yet under the new prefix, in list order. */
export function renameSteps(
  coupons: readonly { id: string; code: string }[],
  typedPrefix: string,
): { prefix: string; steps: RenameStep[] } {
  const prefix = cleanPrefix(typedPrefix.trim());
  if (!prefix) return { prefix, steps: [] };
  const steps = coupons
    .filter((coupon) => couponPrefixOf(coupon.code) !== prefix)
    .map((coupon) => ({ id: coupon.id, code: `${prefix}-${couponRestOf(coupon.code)}` }));
  return { prefix, steps };
}

/** Per campaign: its coupons and how many of them are used. */
export function tallyCoupons(
  rows: readonly { campaign_id: string | null; is_used: boolean | null }[],
): Record<string, { total: number; used: number }> {
  const counts: Record<string, { total: number; used: number }> = {};
  for (const row of rows) {
    if (!row.campaign_id) continue;
    const entry = (counts[row.campaign_id] ??= { total: 0, used: 0 });
    entry.total += 1;
    if (row.is_used === true) entry.used += 1;
  }
  return counts;
}
