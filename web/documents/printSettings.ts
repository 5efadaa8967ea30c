import { backendClient } from '../foundation/backend/backendClient';
import type { Row } from '../foundation/backend/types';
import { parseMoney, toAmount } from '../billing/money';
import { DEFAULT_ACCENT, DEFAULT_GST_PERCENT } from './paperLayouts';
import type { PrintTemplate } from './paperTypes';

/** The settings of a clinic without a settings row; the paper's defaults fill the rest. */
export const EMPTY_PRINT_SETTINGS: PrintTemplate = {
  accentColor: DEFAULT_ACCENT,
  logoUrl: null,
  signatureUrl: null,
};

type TextField = Exclude<
  {
    [K in keyof PrintTemplate]-?: NonNullable<PrintTemplate[K]> extends string ? K : never;
  }[keyof PrintTemplate],
  undefined
>;
type SwitchField = Exclude<
  {
    [K in keyof PrintTemplate]-?: NonNullable<PrintTemplate[K]> extends boolean ? K : never;
  }[keyof PrintTemplate],
  undefined
>;

/** Text columns: an empty or missing text takes the fallback. */
const TEXT_COLUMNS: readonly [string, TextField, string | null][] = [
  ['letterhead_url', 'logoUrl', null],
  ['signature_url', 'signatureUrl', null],
  ['accent_color', 'accentColor', DEFAULT_ACCENT],
  ['clinic_name', 'clinicName', ''],
  ['tagline', 'tagline', ''],
  ['address', 'address', ''],
  ['phone', 'phone', ''],
  ['email', 'email', ''],
  ['license_number', 'licenseNumber', ''],
  ['gst_number', 'gstNumber', ''],
  ['footer_text', 'footerText', ''],
  ['terms_text', 'termsText', ''],
  ['consent_text', 'consentText', ''],
  ['invoice_layout', 'invoiceLayout', 'classic'],
  ['prescription_layout', 'prescriptionLayout', 'classic'],
];

/** Rates and switches: only a missing value takes the fallback, so a stored 0 or false stands. */
const RATE_COLUMNS: readonly [string, 'cgstPercent' | 'sgstPercent'][] = [
  ['gst_cgst_percent', 'cgstPercent'],
  ['gst_sgst_percent', 'sgstPercent'],
];

const SWITCH_COLUMNS: readonly [string, SwitchField][] = [
  ['show_tagline', 'showTagline'],
  ['show_address', 'showAddress'],
  ['show_phone', 'showPhone'],
  ['show_license', 'showLicense'],
  ['show_gst', 'showGst'],
  ['show_signature', 'showSignature'],
  ['show_footer', 'showFooter'],
  ['show_discount', 'showDiscount'],
];

/** Every print column of `clinic_settings`. */
export const PRINT_SETTING_COLUMNS: readonly string[] = [
  ...TEXT_COLUMNS.map(([column]) => column),
  ...RATE_COLUMNS.map(([column]) => column),
  ...SWITCH_COLUMNS.map(([column]) => column),
];

/**
 * The print settings from a `clinic_settings` row read with `columns`; columns missing from
 * the row, or not among those read, take their fallback.
 */
export function printTemplateFromRow(
  stored: Row,
  columns: readonly string[] = PRINT_SETTING_COLUMNS,
): PrintTemplate {
  const row = Object.fromEntries(columns.map((column) => [column, stored[column]]));
  const template: PrintTemplate = { ...EMPTY_PRINT_SETTINGS };
  const fields = template as unknown as Record<string, unknown>;
  for (const [column, field, fallback] of TEXT_COLUMNS) {
    const value = row[column];
    fields[field] = typeof value === 'string' && value !== '' ? value : fallback;
  }
  for (const [column, field] of RATE_COLUMNS) {
    const value = parseMoney(row[column]);
    fields[field] = value ? toAmount(value) : DEFAULT_GST_PERCENT;
  }
  for (const [column, field] of SWITCH_COLUMNS) {
    fields[field] = typeof row[column] === 'boolean' ? row[column] : true;
  }
  return template;
}

/**
 * The first settings row the backend shows this user (the current clinic's), with the given
 * columns; null when there is none or the read failed, both of which print with defaults.
 */
export async function readPrintSettingsRow(columns: readonly string[]): Promise<Row | null> {
  const { data, error } = await backendClient
    .from('clinic_settings')
    .select(columns.join(','))
    .limit(1)
    .maybeSingle();
  if (error) console.error('Printing with default settings:', error.message);
  return data ?? null;
}

/** The clinic's print settings, or `EMPTY_PRINT_SETTINGS` without a row. */
export async function loadPrintSettings(): Promise<PrintTemplate> {
  const row = await readPrintSettingsRow(PRINT_SETTING_COLUMNS);
  return row ? printTemplateFromRow(row, PRINT_SETTING_COLUMNS) : EMPTY_PRINT_SETTINGS;
}
