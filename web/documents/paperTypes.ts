/** The three kinds of paper, by the names the screens use for them. */
export type DocumentKind = 'Invoices' | 'Prescriptions' | 'Consent Forms';

/**
 * The clinic's print settings. Only the accent is always there; every missing field takes the
 * paper's default (see paperValues.ts), and a switch hides only when it is exactly false.
 */
export interface PrintTemplate {
  accentColor: string;
  logoUrl?: string | null;
  signatureUrl?: string | null;
  clinicName?: string | null;
  tagline?: string | null;
  address?: string | null;
  phone?: string | null;
  email?: string | null;
  licenseNumber?: string | null;
  gstNumber?: string | null;
  footerText?: string | null;
  /** Invoice terms, one bullet per line. */
  termsText?: string | null;
  /** The default body of a consent form. */
  consentText?: string | null;
  cgstPercent?: number | null;
  sgstPercent?: number | null;
  invoiceLayout?: string | null;
  prescriptionLayout?: string | null;
  showTagline?: boolean | null;
  showAddress?: boolean | null;
  showPhone?: boolean | null;
  showLicense?: boolean | null;
  showGst?: boolean | null;
  showSignature?: boolean | null;
  showFooter?: boolean | null;
  showDiscount?: boolean | null;
}

export interface InvoiceDocLine {
  description: string;
  sacCode?: string | null;
  toothNo?: string | null;
  qty: number | string;
  unitPrice: number | string;
}

/** An invoice as the paper shows it; the date is already formatted. */
export interface InvoiceDoc {
  invoiceNumber: string;
  date: string;
  status: string;
  patientName: string;
  patientId: string;
  ageSex: string;
  contact: string;
  items: readonly InvoiceDocLine[];
  /** Rupees. */
  discount: number;
  /** The invoice's own rates; null or missing falls through to the clinic's, then to 9. */
  cgstPercent?: number | null;
  sgstPercent?: number | null;
  doctorName?: string | null;
  doctorSignatureUrl?: string | null;
  notes?: string | null;
  paymentMethod?: string | null;
}

export interface PrescriptionMedicine {
  medicine: string;
  dose: string;
  duration: string;
  instructions: string;
  note?: string | null;
}

export interface PrescriptionDoc {
  patientName: string;
  patientId: string;
  ageSex: string;
  date: string;
  contact: string;
  chiefComplaint: string;
  diagnosis: string;
  nextAppointment: string;
  generalInstructions: string;
  medicines: readonly PrescriptionMedicine[];
  doctorName?: string | null;
  doctorSignatureUrl?: string | null;
}

export interface ConsentDoc {
  patientName: string;
  patientId: string;
  date: string;
  documentName: string;
  /** The consent text as HTML; only its paragraphs and sub-headings reach the paper. */
  bodyHtml: string;
  /** The patient's signature as an image data address. */
  signatureDataUrl?: string | null;
}
