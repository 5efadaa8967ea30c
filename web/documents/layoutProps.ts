import type { InvoiceTotals } from '../billing/invoiceTotals';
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
