import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { PaperDocument } from './PaperDocument';
import type { InvoiceDoc, PrescriptionDoc, PrintTemplate } from './paperTypes';
import { PRINT_STYLESHEET } from './printStylesheet';

const TEMPLATE: PrintTemplate = {
  accentColor: '#0e7490',
  clinicName: 'Smile Dental',
  tagline: 'Gentle care',
  address: '12 MG Road',
  phone: '9876543210',
  email: 'hi@smile.test',
  gstNumber: '29ABCDE1234F1Z5',
  // Every identity switch off: the other layouts still show what is filled.
  showTagline: false,
  showAddress: false,
  showPhone: false,
  showGst: false,
};

const INVOICE: InvoiceDoc = {
  invoiceNumber: 'INV-7',
  date: '05 Mar 2026',
  status: 'Paid',
  patientName: 'Meera',
  patientId: 'PT-1',
  ageSex: '34 / F',
  contact: '9123456780',
  discount: 500,
  items: [{ description: 'Root canal', toothNo: '46', qty: 1, unitPrice: 6000 }],
};

const PRESCRIPTION: PrescriptionDoc = {
  patientName: 'Meera',
  patientId: 'PT-1',
  ageSex: '34 / F',
  date: '05 Mar 2026',
  contact: '9123456780',
  chiefComplaint: 'Pain',
  diagnosis: 'Pulpitis',
  nextAppointment: 'In 2 weeks',
  generalInstructions: '',
  medicines: [{ medicine: 'Amoxicillin', dose: '1-0-1', duration: '5 days', instructions: '10' }],
  doctorName: 'Dr Anil Kumar',
};

function invoicePaper(layout: string, template: Partial<PrintTemplate> = {}) {
  const { container } = render(
    <PaperDocument
      template={{ ...TEMPLATE, invoiceLayout: layout, ...template }}
      kind="Invoices"
      invoiceDoc={INVOICE}
    />,
  );
  return container.firstElementChild as HTMLElement;
}

function prescriptionPaper(layout: string, document: Partial<PrescriptionDoc> = {}) {
  const { container } = render(
    <PaperDocument
      template={{ ...TEMPLATE, prescriptionLayout: layout }}
      kind="Prescriptions"
      document={{ ...PRESCRIPTION, ...document }}
    />,
  );
  return container.firstElementChild as HTMLElement;
}

describe('the other invoice layouts', () => {
  it.each([
    ['bold', 'invoice-bold', ['12 MG Road', '9876543210', 'hi@smile.test', 'Tooth 46']],
    [
      'corporate',
      'invoice-corporate',
      ['12 MG Road', 'Phone: 9876543210', 'GSTIN: 29ABCDE1234F1Z5'],
    ],
    ['minimal_mono', 'invoice-minimal-mono', ['12 MG Road', '9876543210', 'Tooth 46']],
  ])(
    '%s: its sheet class and the identity fields whatever their switch',
    (layout, sheet, texts) => {
      const paper = invoicePaper(layout);
      expect(paper.className).toBe(`clinic-paper ${sheet}`);
      for (const text of texts) expect(paper.textContent).toContain(text);
      expect(paper.querySelector('.paper-table')).toBeNull();
    },
  );

  it.each(['bold', 'corporate', 'minimal_mono'])(
    '%s: a hidden discount is netted into the subtotal; a shown one gets its row',
    (layout) => {
      const netted = invoicePaper(layout, { showDiscount: false }).textContent;
      expect(netted).toContain('Subtotal₹5,500.00');
      expect(netted).not.toContain('Discount');
      const shown = invoicePaper(layout, { showDiscount: true }).textContent;
      expect(shown).toContain('Subtotal₹6,000.00');
      expect(shown).toContain('Discount− ₹500.00');
      // 5,500 plus 9 % and 9 %.
      expect(shown).toContain('₹6,490.00');
    },
  );

  it('the bold badge carries the clinic initials and its footer the phone when there is one', () => {
    expect(invoicePaper('bold').querySelector('.bold-badge')?.textContent).toBe('SD');
    expect(invoicePaper('bold').querySelector('.bold-footer')?.textContent).toContain(
      'Smile Dental · 9876543210',
    );
    expect(
      invoicePaper('bold', { phone: '' }).querySelector('.bold-footer > div')?.textContent,
    ).toBe('Smile Dental');
  });

  it('the corporate paper asks for the invoice number and names the phone only when set', () => {
    const withPhone = invoicePaper('corporate').textContent;
    expect(withPhone).toContain('Please quote invoice INV-7 with your payment.');
    expect(withPhone).toContain('please contact Smile Dental on 9876543210.');
    const without = invoicePaper('corporate', { phone: '' }).textContent;
    expect(without).toContain('please contact Smile Dental.');
    expect(without).toContain('This is a computer-generated invoice');
  });

  it('the signature switch off draws the blank line', () => {
    const paper = invoicePaper('minimal_mono', {
      signatureUrl: 'https://x/s.png',
      showSignature: false,
    });
    expect(paper.querySelector('img[alt="Signature"]')).toBeNull();
    expect(paper.querySelector('.mono-signature-line')).not.toBeNull();
  });
});

describe('the other prescription layouts', () => {
  it.each([
    ['compact', ['Gentle care', '12 MG Road', 'Tel: 9876543210', 'ID: PT-1']],
    ['letterhead', ['Gentle care', '℞']],
    ['minimal', ['12 MG Road', '9876543210']],
  ])('%s: identity fields whatever their switch, the advice of last resort', (layout, texts) => {
    const paper = prescriptionPaper(layout);
    expect(paper.className).toBe(`clinic-paper prescription-${layout}`);
    for (const text of texts) expect(paper.textContent).toContain(text);
    expect(paper.textContent).toContain('Avoid hard foods on the treated side.');
    expect(paper.querySelector('tbody td')?.textContent).toBe('1');
  });

  it("the letterhead badge without a logo shows the signatory's initials", () => {
    const badge = (doctorName: string) =>
      prescriptionPaper('letterhead', { doctorName }).querySelector('.rxl-badge')?.textContent;
    expect(badge('Dr Anil Kumar')).toBe('DA');
    expect(badge('Priya Shah')).toBe('PS');
  });
});

describe('the black-and-white layouts', () => {
  it('never take the accent colour in their own rules', () => {
    const rules = PRINT_STYLESHEET.split('}')
      .map((rule) => rule.trim())
      .filter((rule) => /\.(mono|rxm)-/.test(rule.split('{')[0]));
    expect(rules.length).toBeGreaterThan(5);
    for (const rule of rules) expect(rule).not.toContain('--clinic-accent');
  });
});
