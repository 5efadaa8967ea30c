const PAPER_AMOUNT = new Intl.NumberFormat('en-IN', {
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
});

/** An amount as printed: en-IN grouping, exactly two decimals (1,00,000.00). */
export function formatPaperAmount(amount: number): string {
  return PAPER_AMOUNT.format(Number.isFinite(amount) ? amount : 0);
}

/** "₹" and the printed amount. */
export function rupees(amount: number): string {
  return `₹${formatPaperAmount(amount)}`;
}

/** A discount as printed: a minus sign, a blank, then the rupee amount. */
export function discountRupees(amount: number): string {
  return `− ${rupees(amount)}`;
}

/** Two letters for a badge: "CL" without words, one word's first two, else two words' firsts. */
export function initialsOf(name: string | null | undefined): string {
  const words = (name ?? '').trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return 'CL';
  if (words.length === 1) return [...words[0]].slice(0, 2).join('').toUpperCase();
  return `${[...words[0]][0]}${[...words[1]][0]}`.toUpperCase();
}
