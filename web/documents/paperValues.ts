import { initialsOf } from './paperFormat';
import { computeInvoiceTotals, type InvoiceTotals } from '../billing/invoiceTotals';
import {
  DEFAULT_ACCENT,
  DEFAULT_CLINIC_NAME,
  DEFAULT_CONSENT_TEXT,
  DEFAULT_GST_PERCENT,
  DEFAULT_TERMS_LINES,
} from './paperLayouts';
import type { ConsentDoc, InvoiceDoc, PrescriptionDoc, PrintTemplate } from './paperTypes';

export interface PaperSwitches {
  tagline: boolean;
  address: boolean;
  phone: boolean;
  license: boolean;
  gst: boolean;
  signature: boolean;
  footer: boolean;
  discount: boolean;
}

/** The letterhead's values after defaults and trimming, shared by every kind and layout. */
export interface PaperIdentity {
  accent: string;
  clinicName: string;
  tagline: string;
  address: string;
  phone: string;
  email: string;
  licenseNumber: string;
  gstNumber: string;
  footerText: string;
  logoUrl: string | null;
  termsLines: string[];
  switches: PaperSwitches;
}

const HEX_COLOUR = /^#[0-9a-f]{6}$/i;

/** The clinic's accent when it is "#" and six hex digits, else the default violet. */
export function resolveAccent(colour: unknown): string {
  return typeof colour === 'string' && HEX_COLOUR.test(colour) ? colour : DEFAULT_ACCENT;
}

const trimmed = (value: string | null | undefined) =>
  typeof value === 'string' ? value.trim() : '';

/** Terms text split into trimmed, non-empty lines; the default two lines when it is empty. */
export function termsLinesOf(termsText: string | null | undefined): string[] {
  const text = trimmed(termsText) || DEFAULT_TERMS_LINES.join('\n');
  return text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter(Boolean);
}

export function resolveIdentity(template: PrintTemplate): PaperIdentity {
  const on = (value: boolean | null | undefined) => value !== false;
  return {
    accent: resolveAccent(template.accentColor),
    clinicName: trimmed(template.clinicName) || DEFAULT_CLINIC_NAME,
    tagline: trimmed(template.tagline),
    address: trimmed(template.address),
    phone: trimmed(template.phone),
    email: trimmed(template.email),
    licenseNumber: trimmed(template.licenseNumber),
    gstNumber: trimmed(template.gstNumber),
    footerText: trimmed(template.footerText),
    logoUrl: trimmed(template.logoUrl) || null,
    termsLines: termsLinesOf(template.termsText),
    switches: {
      tagline: on(template.showTagline),
      address: on(template.showAddress),
      phone: on(template.showPhone),
      license: on(template.showLicense),
      gst: on(template.showGst),
      signature: on(template.showSignature),
      footer: on(template.showFooter),
      discount: on(template.showDiscount),
    },
  };
}

/** A rate from the first source that has one: a stored 0 stands, null or missing falls through. */
function firstRate(...rates: (number | null | undefined)[]): number {
  for (const rate of rates) if (rate !== null && rate !== undefined) return rate;
  return DEFAULT_GST_PERCENT;
}

export interface PaperTotals {
  totals: InvoiceTotals;
  /** The subtotal as printed: less the discount when the discount row is switched off. */
  shownSubtotal: number;
  showDiscountRow: boolean;
}

export function resolveInvoiceTotals(
  invoice: InvoiceDoc,
  template: PrintTemplate,
  showDiscount: boolean,
): PaperTotals {
  const totals = computeInvoiceTotals(
    invoice.items,
    invoice.discount,
    firstRate(invoice.cgstPercent, template.cgstPercent),
    firstRate(invoice.sgstPercent, template.sgstPercent),
  );
  return {
    totals,
    shownSubtotal: showDiscount ? totals.subtotal : totals.subtotal - totals.discount,
    showDiscountRow: showDiscount && totals.discount > 0,
  };
}

export interface PaperSignature {
  /** Null when there is no image or the signature switch is off: a blank line is drawn. */
  signatureUrl: string | null;
  signatoryName: string;
  initials: string;
}

/**
 * Who signs: the invoice's or prescription's doctor (image and name), else the clinic's
 * signature image and name. Invoice badges carry the clinic's initials, prescription badges
 * the signatory's.
 */
export function resolveSignature(
  identity: PaperIdentity,
  template: PrintTemplate,
  signer: Pick<InvoiceDoc | PrescriptionDoc, 'doctorName' | 'doctorSignatureUrl'> | undefined,
  initialsFrom: 'clinic' | 'signatory',
): PaperSignature {
  const image = trimmed(signer?.doctorSignatureUrl) || trimmed(template.signatureUrl) || null;
  const signatoryName = trimmed(signer?.doctorName) || identity.clinicName;
  return {
    signatureUrl: identity.switches.signature ? image : null,
    signatoryName,
    initials: initialsOf(initialsFrom === 'clinic' ? identity.clinicName : signatoryName),
  };
}

/** The consent text before cleaning: the document's, else the clinic's, else the default. */
export function consentBodyHtml(consent: ConsentDoc, template: PrintTemplate): string {
  return trimmed(consent.bodyHtml) || trimmed(template.consentText) || DEFAULT_CONSENT_TEXT;
}
