import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Row } from '../foundation/backend/types';

const backend = vi.hoisted(() => ({
  answers: {} as Record<string, { data: unknown; error: { message: string } | null }>,
  reads: [] as { table: string; columns: string }[],
}));

vi.mock('../foundation/backend/backendClient', () => ({
  backendClient: {
    from: (table: string) => {
      const chain = {
        select: (columns: string) => {
          backend.reads.push({ table, columns });
          return chain;
        },
        eq: () => chain,
        limit: () => chain,
        maybeSingle: () => chain,
        then: (resolve: (answer: unknown) => void) =>
          resolve(backend.answers[table] ?? { data: null, error: null }),
      };
      return chain;
    },
  },
}));

const printed = vi.hoisted(() => ({ pages: [] as string[] }));
vi.mock('./printFrame', async (original) => ({
  ...(await original<typeof import('./printFrame')>()),
  printHtml: (html: string) => {
    printed.pages.push(html);
    return true;
  },
}));

const { printConsentForm, printInvoice, resolveDoctorSignature, invoiceStatusLabel } =
  await import('./printDocuments');
const { printTemplateFromRow, loadPrintSettings, EMPTY_PRINT_SETTINGS } =
  await import('./printSettings');

const INVOICE = {
  id: 'a1b2c3d4-0000-4000-8000-000000000000',
  invoice_number: 'INV-2026-0003',
  status: 'pending',
  total_amount: 1180,
  paid_amount: 0,
  discount: 0,
  cgst_percent: 9,
  sgst_percent: 9,
  treatment_description: 'Scaling',
  created_at: '2026-03-05T10:00:00.000Z',
};
const PATIENT = {
  id: 'feedbeef-1111-4111-8111-111111111111',
  name: 'Meera',
  phone: '9123456780',
  age: 34,
};

function lastPaper() {
  const page = new DOMParser().parseFromString(printed.pages.at(-1)!, 'text/html');
  const text = page.body.textContent!.replace(/\s+/g, ' ');
  const cells = [...page.querySelectorAll('.paper-table tbody tr')].map((tr) =>
    [...tr.children].map((td) => td.textContent),
  );
  return { page, text, cells };
}

beforeEach(() => {
  backend.answers = {};
  backend.reads = [];
  printed.pages = [];
});

describe('print settings', () => {
  it.each<[string, Row, Partial<Record<string, unknown>>]>([
    [
      'defaults for a bare row',
      {},
      {
        accentColor: '#7c3aed',
        logoUrl: null,
        clinicName: '',
        cgstPercent: 9,
        invoiceLayout: 'classic',
        showGst: true,
      },
    ],
    [
      'empty texts as defaults',
      { accent_color: '', letterhead_url: '', invoice_layout: '' },
      { accentColor: '#7c3aed', logoUrl: null, invoiceLayout: 'classic' },
    ],
    [
      'stored texts',
      {
        letterhead_url: 'https://x/logo.png',
        clinic_name: 'Smile',
        prescription_layout: 'compact',
      },
      { logoUrl: 'https://x/logo.png', clinicName: 'Smile', prescriptionLayout: 'compact' },
    ],
    [
      'a stored 0 % and false',
      { gst_cgst_percent: 0, show_gst: false, show_discount: false },
      { cgstPercent: 0, showGst: false, showDiscount: false },
    ],
    [
      'null rates and switches as defaults',
      { gst_sgst_percent: null, show_footer: null },
      { sgstPercent: 9, showFooter: true },
    ],
  ])('maps %s', (_name, row, expected) => {
    expect(printTemplateFromRow(row)).toMatchObject(expected);
  });

  it('loads the empty settings without a row', async () => {
    expect(await loadPrintSettings()).toEqual(EMPTY_PRINT_SETTINGS);
    backend.answers.clinic_settings = { data: null, error: { message: 'offline' } };
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await loadPrintSettings()).toEqual(EMPTY_PRINT_SETTINGS);
  });
});

describe('printInvoice', () => {
  it('prints one line priced so that the grand total is the stored total', async () => {
    await printInvoice({ ...INVOICE, discount: 100 }, PATIENT, null, null, []);
    const { text, cells } = lastPaper();
    expect(cells).toEqual([['1', 'Scaling', '—', '—', '1', '1,100.00', '1,100.00']]);
    expect(text).toContain('Grand Total₹1,180.00');
    expect(text).toContain('One Thousand One Hundred Eighty Rupees Only');
  });

  it.each([
    ['the invoice’s rates', {}, { gst_cgst_percent: 2.5 }, 'CGST @9%'],
    [
      'the clinic’s rates when the invoice has none',
      { cgst_percent: null, sgst_percent: null },
      { gst_cgst_percent: 2.5, gst_sgst_percent: 2.5 },
      'CGST @2.5%',
    ],
  ])('keeps the total exact with %s', async (_name, own, settings, rateLabel) => {
    backend.answers.clinic_settings = { data: settings, error: null };
    await printInvoice({ ...INVOICE, ...own }, PATIENT);
    const { text } = lastPaper();
    expect(text).toContain(rateLabel);
    expect(text).toContain('Grand Total₹1,180.00');
  });

  it('falls back for the number, the description, the clinic name and the facts', async () => {
    await printInvoice(
      { ...INVOICE, invoice_number: '', treatment_description: '', status: 'draft' },
      { id: PATIENT.id, name: 'Meera' },
      { name: 'Dr Rao' },
      null,
      null,
    );
    const { page, text, cells } = lastPaper();
    expect(text).toContain('Invoice No: A1B2C3D4');
    expect(cells[0][1]).toBe('Dental treatment');
    expect(page.querySelector('.paper-clinic-name')?.textContent).toBe('Dr Rao');
    expect(text).toContain('Patient ID: FEEDBEEF');
    expect(text).toContain('Age / Sex: —');
    expect(text).toContain('Contact: —');
    expect(text).toContain('Status: Draft');
    expect(page.title).toBe('Invoice');
  });

  it('dates the invoice by the appointment’s local day, else by its creation', async () => {
    vi.stubEnv('TZ', 'America/Los_Angeles');
    await printInvoice(INVOICE, PATIENT, null, { date: '2026-01-01' }, null);
    expect(lastPaper().text).toContain('Date: 01 Jan 2026');
    await printInvoice(INVOICE, PATIENT, null, null, null);
    expect(lastPaper().text).toContain('Date: 05 Mar 2026');
    vi.unstubAllEnvs();
  });

  it('prints the given lines and their codes', async () => {
    await printInvoice(INVOICE, PATIENT, null, null, [
      { description: 'Filling', qty: '2', unit_price: '500', sac_code: '9993', tooth_no: '36' },
      { description: 'Floss', qty: 'x', unit_price: 40 },
    ]);
    expect(lastPaper().cells).toEqual([
      ['1', 'Filling', '9993', '36', '2', '500.00', '1,000.00'],
      ['2', 'Floss', '—', '—', '0', '40.00', '0.00'],
    ]);
  });
});

describe('signatures and labels', () => {
  it('takes the doctor’s signature, else the staff login’s, else none', async () => {
    expect(await resolveDoctorSignature(null)).toBeNull();
    expect(await resolveDoctorSignature({ signature_url: 'https://x/own.png', user_id: 'u' })).toBe(
      'https://x/own.png',
    );
    expect(await resolveDoctorSignature({ signature_url: null })).toBeNull();
    backend.answers.staff = { data: { signature_url: 'https://x/staff.png' }, error: null };
    expect(await resolveDoctorSignature({ user_id: 'u1' })).toBe('https://x/staff.png');
    backend.answers.staff = { data: null, error: { message: 'denied' } };
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await resolveDoctorSignature({ user_id: 'u1' })).toBeNull();
  });

  it.each([
    ['paid', 0, 0, 'Paid'],
    ['partial', 0, 0, 'Partially Paid'],
    ['draft', 100, 100, 'Draft'],
    ['pending', 100, 100, 'Paid'],
    ['pending', 0, 0, 'Unpaid'],
    ['pending', 100, '40', 'Partially Paid'],
    ['pending', 100, 0, 'Unpaid'],
  ])('labels %s with total %s and paid %s as %s', (status, total, paid, label) => {
    expect(invoiceStatusLabel({ status, total_amount: total, paid_amount: paid })).toBe(label);
  });
});

describe('printConsentForm', () => {
  it('prints on the caller’s letterhead without reading settings', async () => {
    await printConsentForm(
      {
        patientName: 'Meera',
        patientId: 'P1',
        date: '05 Mar 2026',
        documentName: 'Extraction',
        bodyHtml: '<p>Agreed</p>',
      },
      {
        clinicName: 'Signed Dental',
        accentColor: '#112233',
        address: 'MG Road',
        logoUrl: 'https://x/l.png',
      },
    );
    expect(backend.reads).toEqual([]);
    const { page, text } = lastPaper();
    expect(page.querySelector('.clinic-paper')?.getAttribute('style')).toBe(
      '--clinic-accent:#112233',
    );
    expect(text).toContain('Signed Dental');
    expect(text).toContain('MG Road');
    expect(page.querySelector('img.paper-logo')?.getAttribute('src')).toBe('https://x/l.png');
    expect(page.title).toBe('Consent Form');
  });

  it('reads the letterhead without the consent text, so an empty body prints the default', async () => {
    backend.answers.clinic_settings = {
      data: { clinic_name: 'Smile', consent_text: 'Stored' },
      error: null,
    };
    await printConsentForm({
      patientName: 'M',
      patientId: 'P',
      date: 'd',
      documentName: 'F',
      bodyHtml: ' ',
    });
    expect(backend.reads[0].columns).not.toContain('consent_text');
    expect(lastPaper().text).toContain('I have understood the proposed treatment');
  });
});
