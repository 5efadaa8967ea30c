import type { DocumentKind } from './paperTypes';

export interface PaperLayout {
  id: string;
  label: string;
  description: string;
}

export const INVOICE_LAYOUTS: readonly PaperLayout[] = [
  {
    id: 'classic',
    label: 'Classic',
    description:
      'Two-column letterhead with accent stripe and full Indian tax breakdown. Closest to a traditional invoice.',
  },
  {
    id: 'bold',
    label: 'Bold',
    description:
      'Oversized title, an accent rule down the left edge, and the total set large. Confident on a letterhead with a logo.',
  },
  {
    id: 'corporate',
    label: 'Corporate',
    description:
      'Solid Bill To bar, striped item rows and a boxed notes panel. The layout an accountant is used to receiving.',
  },
  {
    id: 'minimal_mono',
    label: 'Minimal Mono',
    description:
      'Black and white with a fully ruled table. Ignores your brand colour on purpose, so it survives photocopying and faxing.',
  },
];

export const PRESCRIPTION_LAYOUTS: readonly PaperLayout[] = [
  {
    id: 'classic',
    label: 'Classic',
    description:
      'Traditional letterhead with full-width header, Rx symbol, medications table, and signature block.',
  },
  {
    id: 'compact',
    label: 'Compact',
    description:
      'A shaded patient bar and a borderless medicine list. Saves paper and space on short prescriptions.',
  },
  {
    id: 'letterhead',
    label: 'Letterhead',
    description:
      'A bold side accent and boxed patient fields put the letterhead front and centre — good on a clinic with a strong logo.',
  },
  {
    id: 'minimal',
    label: 'Minimal',
    description:
      'Black and white with a fully ruled table. Ignores your brand colour on purpose, so it survives photocopying and faxing.',
  },
];

export const DEFAULT_TERMS_LINES: readonly string[] = [
  'This is a computer-generated invoice and does not require a physical signature.',
  'Please retain this invoice for warranty and insurance purposes.',
];

export const DEFAULT_CONSENT_TEXT =
  'I have understood the proposed treatment, its benefits, risks, and alternatives, and I consent to proceed. I confirm that all my questions have been answered to my satisfaction.';

export const DEFAULT_ADVICE = 'Avoid hard foods on the treated side.';
export const DEFAULT_CLINIC_NAME = 'Your Clinic Name';
export const DEFAULT_ACCENT = '#7c3aed';
export const DEFAULT_GST_PERCENT = 9;

export function documentTitle(kind: DocumentKind | string): string {
  if (kind === 'Invoices') return 'INVOICE';
  if (kind === 'Consent Forms') return 'CONSENT FORM';
  return 'PRESCRIPTION';
}

/** A stored layout id, "classic" when empty. */
export function layoutId(stored: string | null | undefined): string {
  return stored?.trim() || 'classic';
}

/** The sheet's classes: the paper, the layout's modifier when a layout body draws it, extras. */
export function sheetClassName(
  kind: DocumentKind,
  layout: string | null,
  extra: string | undefined,
): string {
  const classes = ['clinic-paper'];
  if (layout && kind === 'Invoices') classes.push(`invoice-${layout.replace(/_/g, '-')}`);
  if (layout && kind === 'Prescriptions') classes.push(`prescription-${layout}`);
  if (extra?.trim()) classes.push(extra.trim());
  return classes.join(' ');
}
