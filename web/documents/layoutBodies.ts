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
import type { InvoiceTotals } from './invoiceTotals';
import type { InvoiceDoc, PrescriptionDoc } from './paperTypes';

/** What `PaperDocument` hands an invoice layout body, every value already resolved. */
export interface InvoiceLayoutProps {
  invoiceDoc: InvoiceDoc;
  totals: InvoiceTotals;
  clinicName: string;
  address: string;
  phone: string;
  email: string;
  gstNumber: string;
  logoUrl: string | null;
  termsLines: string[];
  showDiscount: boolean;
  /** Null when the signature switch is off or there is no image. */
  signatureUrl: string | null;
  signatoryName: string;
  /** Of the clinic name. */
  initials: string;
}

/** What `PaperDocument` hands a prescription layout body, every value already resolved. */
export interface PrescriptionLayoutProps {
  document: PrescriptionDoc;
  clinicName: string;
  tagline: string;
  address: string;
  phone: string;
  email: string;
  licenseNumber: string;
  logoUrl: string | null;
  signatureUrl: string | null;
  signatoryName: string;
  /** Of the signatory's name. */
  initials: string;
}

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
