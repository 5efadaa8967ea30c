/** "INV-2026-" and "RCP-2026-": the prefix of a year's invoice or receipt numbers. */
export function yearPrefix(kind: 'INV' | 'RCP', year: number): string {
  return `${kind}-${year}-`;
}

/** A running number padded with zeros to at least four digits; longer ones are not cut. */
export function padSequence(sequence: number): string {
  return String(sequence).padStart(4, '0');
}
