import type { Row } from '../foundation/backend/types';
import { DEFAULT_ACCENT, DEFAULT_GST_PERCENT } from './paperLayouts';
import type { PrintTemplate } from './paperTypes';

/** What the editor starts from before (or without) a stored row. */
export const DEFAULT_PRINT_TEMPLATE: PrintTemplate = {
  accentColor: DEFAULT_ACCENT,
  logoUrl: null,
  signatureUrl: null,
  clinicName: '',
  tagline: '',
  address: '',
  phone: '',
  email: '',
  licenseNumber: '',
  gstNumber: '',
  footerText: '',
  termsText: '',
  consentText: '',
  cgstPercent: DEFAULT_GST_PERCENT,
  sgstPercent: DEFAULT_GST_PERCENT,
  invoiceLayout: null,
  prescriptionLayout: null,
  showTagline: true,
  showAddress: true,
  showPhone: true,
  showLicense: true,
  showGst: true,
  showSignature: true,
  showFooter: true,
  showDiscount: true,
};

const textOrNull = (text: string | null | undefined) => (text ? text : null);
const switchOn = (value: boolean | null | undefined) => value ?? true;

/**
 * The columns the editor itself changes. Clinic Details owns the identity columns, so an
 * update never writes them back as they were loaded (which would undo a newer edit there).
 */
export function templateUpdateRow(template: PrintTemplate, now: Date): Row {
  return {
    letterhead_url: template.logoUrl ?? null,
    accent_color: template.accentColor,
    footer_text: textOrNull(template.footerText),
    terms_text: textOrNull(template.termsText),
    consent_text: textOrNull(template.consentText),
    invoice_layout: template.invoiceLayout || 'classic',
    prescription_layout: template.prescriptionLayout || 'classic',
    show_tagline: switchOn(template.showTagline),
    show_address: switchOn(template.showAddress),
    show_phone: switchOn(template.showPhone),
    show_license: switchOn(template.showLicense),
    show_gst: switchOn(template.showGst),
    show_signature: switchOn(template.showSignature),
    show_footer: switchOn(template.showFooter),
    show_discount: switchOn(template.showDiscount),
    updated_at: now.toISOString(),
  };
}

/** A first settings row for the clinic: the edited columns and the identity ones as shown. */
export function templateInsertRow(
  template: PrintTemplate,
  clinicId: string | null,
  now: Date,
): Row {
  return {
    ...templateUpdateRow(template, now),
    signature_url: template.signatureUrl ?? null,
    tagline: textOrNull(template.tagline),
    address: textOrNull(template.address),
    phone: textOrNull(template.phone),
    license_number: textOrNull(template.licenseNumber),
    gst_cgst_percent: template.cgstPercent ?? DEFAULT_GST_PERCENT,
    gst_sgst_percent: template.sgstPercent ?? DEFAULT_GST_PERCENT,
    clinic_id: clinicId,
  };
}

export const MAX_LOGO_BYTES = 6 * 1024 * 1024;
export const LOGO_TYPES = ['image/png', 'image/jpeg', 'image/webp'] as const;

/** Why a chosen logo file is refused, or null. Only what the picker offers is taken. */
export function logoProblem(file: Pick<File, 'type' | 'size'>): string | null {
  if (!(LOGO_TYPES as readonly string[]).includes(file.type)) return 'Please select an image file.';
  if (file.size > MAX_LOGO_BYTES) return 'Image must be 6 MB or smaller.';
  return null;
}

/** Where a logo is stored in "clinic-assets": the time and the name with only safe characters. */
export function logoStoragePath(fileName: string, now: Date): string {
  return `clinic-template/logo-${now.getTime()}-${fileName.replace(/[^A-Za-z0-9._-]/g, '-')}`;
}

/** Red for a failure, green otherwise. */
export function isFailureMessage(message: string): boolean {
  return message.includes('failed') || message.includes('Could not');
}
