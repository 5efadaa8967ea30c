export const ONES_WORDS: readonly string[] = [
  '',
  'One',
  'Two',
  'Three',
  'Four',
  'Five',
  'Six',
  'Seven',
  'Eight',
  'Nine',
  'Ten',
  'Eleven',
  'Twelve',
  'Thirteen',
  'Fourteen',
  'Fifteen',
  'Sixteen',
  'Seventeen',
  'Eighteen',
  'Nineteen',
];

export const TENS_WORDS: readonly string[] = [
  '',
  '',
  'Twenty',
  'Thirty',
  'Forty',
  'Fifty',
  'Sixty',
  'Seventy',
  'Eighty',
  'Ninety',
];

/** A whole number from 0 to 999 in words ("" for 0), without "and" or hyphens. */
export function spellUnderThousand(n: number): string {
  const words: string[] = [];
  let rest = n;
  if (rest >= 100) {
    words.push(`${ONES_WORDS[Math.floor(rest / 100)]} Hundred`);
    rest %= 100;
  }
  if (rest >= 20) {
    words.push(TENS_WORDS[Math.floor(rest / 10)]);
    if (rest % 10 > 0) words.push(ONES_WORDS[rest % 10]);
  } else if (rest > 0) {
    words.push(ONES_WORDS[rest]);
  }
  return words.join(' ');
}

const CRORE = 10_000_000n;

/**
 * A whole number above 0 in the Indian grouping. A crore count of 1,000 or more is itself
 * spelled by the same grouping ("One Thousand Crore", "One Lakh Crore"), so no group ever
 * reaches past the word tables.
 */
function spellWhole(n: bigint): string {
  const groups: string[] = [];
  const crores = n / CRORE;
  if (crores > 0n) groups.push(`${spellWhole(crores)} Crore`);
  const parts: [bigint, string][] = [
    [(n % CRORE) / 100_000n, ' Lakh'],
    [(n % 100_000n) / 1_000n, ' Thousand'],
    [n % 1_000n, ''],
  ];
  for (const [count, unit] of parts) {
    if (count > 0n) groups.push(`${spellUnderThousand(Number(count))}${unit}`);
  }
  return groups.join(' ');
}

/**
 * The amount in whole rupees in Indian English words, for the "Amount in Words:" bar: its
 * absolute value rounded half up, so paise and the sign are never spelled; "Rupees" stays
 * plural. Zero, and a value that is not a finite number, read "Zero Rupees Only".
 */
export function amountInWords(amount: number): string {
  if (!Number.isFinite(amount)) return 'Zero Rupees Only';
  const whole = BigInt(Math.round(Math.abs(amount)));
  if (whole === 0n) return 'Zero Rupees Only';
  return `${spellWhole(whole)} Rupees Only`;
}
