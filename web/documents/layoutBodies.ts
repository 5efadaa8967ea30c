import type { ComponentType } from 'react';
import {
  BoldInvoiceLayout,
  CorporateInvoiceLayout,
  MinimalMonoInvoiceLayout,
} from './InvoiceLayoutBodies';
import {
  CompactPrescriptionLayout,
  LetterheadPrescriptionLayout,
  MinimalPrescriptionLayout,
} from './PrescriptionLayoutBodies';
import type { InvoiceLayoutProps, PrescriptionLayoutProps } from './layoutProps';

/**
 * The layout bodies by layout id, beside the classic ones that `PaperDocument` draws itself.
 * A layout joins by adding its body here (with its class family in the print style sheet);
 * an id without a body is drawn classic.
 */
export const INVOICE_LAYOUT_BODIES: Readonly<
  Partial<Record<string, ComponentType<InvoiceLayoutProps>>>
> = {
  bold: BoldInvoiceLayout,
  corporate: CorporateInvoiceLayout,
  minimal_mono: MinimalMonoInvoiceLayout,
};

export const PRESCRIPTION_LAYOUT_BODIES: Readonly<
  Partial<Record<string, ComponentType<PrescriptionLayoutProps>>>
> = {
  compact: CompactPrescriptionLayout,
  letterhead: LetterheadPrescriptionLayout,
  minimal: MinimalPrescriptionLayout,
};
