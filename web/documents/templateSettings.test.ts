import { describe, expect, it } from 'vitest';
import {
  DEFAULT_PRINT_TEMPLATE,
  logoProblem,
  logoStoragePath,
  MAX_LOGO_BYTES,
  templateInsertRow,
  templateUpdateRow,
} from './templateSettings';

const NOW = new Date('2026-03-05T10:00:00.000Z');
const IDENTITY = [
  'tagline',
  'address',
  'phone',
  'license_number',
  'signature_url',
  'gst_cgst_percent',
  'gst_sgst_percent',
  'clinic_name',
  'email',
  'gst_number',
];

describe('saving a template', () => {
  const edited = {
    ...DEFAULT_PRINT_TEMPLATE,
    accentColor: 'teal',
    logoUrl: 'https://x/logo.png',
    footerText: '',
    termsText: 'Pay in 7 days',
    invoiceLayout: '',
    prescriptionLayout: 'compact',
    showFooter: false,
    showGst: null,
    cgstPercent: null,
    tagline: 'Old tagline as loaded',
  };

  it.each([
    ['letterhead_url', 'https://x/logo.png'],
    ['accent_color', 'teal'],
    ['footer_text', null],
    ['terms_text', 'Pay in 7 days'],
    ['consent_text', null],
    ['invoice_layout', 'classic'],
    ['prescription_layout', 'compact'],
    ['show_footer', false],
    ['show_gst', true],
    ['updated_at', '2026-03-05T10:00:00.000Z'],
  ])('updates %s to %j', (column, value) => {
    expect(templateUpdateRow(edited, NOW)[column]).toEqual(value);
  });

  it('never writes the columns Clinic Details owns on an update', () => {
    const row = templateUpdateRow(edited, NOW);
    for (const column of IDENTITY) expect(row).not.toHaveProperty(column);
  });

  it('inserts a first row with the full set, rates 9 when missing, for the clinic', () => {
    const row = templateInsertRow(edited, 'c1', NOW);
    expect(row).toMatchObject({
      clinic_id: 'c1',
      tagline: 'Old tagline as loaded',
      address: null,
      gst_cgst_percent: 9,
      gst_sgst_percent: 9,
      signature_url: null,
      accent_color: 'teal',
    });
    for (const column of ['clinic_name', 'email', 'gst_number']) {
      expect(row).not.toHaveProperty(column);
    }
  });
});

describe('the logo', () => {
  it.each([
    ['image/png', MAX_LOGO_BYTES, null],
    ['image/webp', MAX_LOGO_BYTES + 1, 'Image must be 6 MB or smaller.'],
    ['image/jpeg', 10, null],
    ['image/svg+xml', 10, 'Please select an image file.'],
    ['image/gif', 10, 'Please select an image file.'],
    ['application/pdf', 10, 'Please select an image file.'],
  ])('%s of %i bytes: %j', (type, size, problem) =>
    expect(logoProblem({ type, size })).toBe(problem),
  );

  it('is stored under the time with only safe characters in its name', () => {
    expect(logoStoragePath('my logo (1)/ü.png', NOW)).toBe(
      `clinic-template/logo-${NOW.getTime()}-my-logo--1---.png`,
    );
  });
});
