import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { PaperDocument, type PaperDocumentProps } from './PaperDocument';
import { formatPaperAmount, initialsOf } from './paperFormat';
import type { ConsentDoc, InvoiceDoc, PrescriptionDoc, PrintTemplate } from './paperTypes';

const INVOICE: InvoiceDoc = {
  invoiceNumber: 'INV-2026-0007',
  date: '05 Mar 2026',
  status: 'Unpaid',
  patientName: 'Meera Iyer',
  patientId: 'AB12CD34',
  ageSex: '34 / female',
  contact: '9123456780',
  items: [
    { description: 'Root canal', sacCode: '9993', toothNo: '16', qty: 1, unitPrice: 4500 },
    { description: 'Crown', qty: 2, unitPrice: 750 },
  ],
  discount: 500,
};

const PRESCRIPTION: PrescriptionDoc = {
  patientName: 'Meera Iyer',
  patientId: 'AB12CD34',
  ageSex: '34 / female',
  date: '05 Mar 2026',
  contact: '9123456780',
  chiefComplaint: 'Pain',
  diagnosis: 'Pulpitis',
  nextAppointment: '12 Mar 2026',
  generalInstructions: '',
  medicines: [
    { medicine: 'Amoxicillin', dose: '1-0-1', duration: '5 days', instructions: 'After food' },
  ],
};

type PaperCase = Omit<Partial<PaperDocumentProps>, 'template'> & {
  template?: Partial<PrintTemplate>;
};

function paper(props: PaperCase) {
  const html = renderToStaticMarkup(
    <PaperDocument
      kind="Invoices"
      invoiceDoc={INVOICE}
      {...props}
      template={{ accentColor: '#0E7490', clinicName: 'Smile Dental', ...props.template }}
    />,
  );
  const sheet = new DOMParser().parseFromString(html, 'text/html').body.firstElementChild!;
  const text = sheet.textContent!.replace(/\s+/g, ' ');
  const row = (label: string) =>
    [...sheet.querySelectorAll('.paper-totals tr')]
      .map((tr) => [...tr.children].map((td) => td.textContent))
      .find(([name]) => name === label)?.[1] ?? null;
  return { sheet, text, row };
}

describe('PaperDocument resolves the values', () => {
  it.each<[string, PaperCase, (p: ReturnType<typeof paper>) => void]>([
    [
      'a six-digit accent as given',
      { template: { accentColor: '#0E7490' } },
      ({ sheet }) => expect(sheet.getAttribute('style')).toBe('--clinic-accent:#0E7490'),
    ],
    [
      'a short or named accent as the default',
      { template: { accentColor: 'red' } },
      ({ sheet }) => expect(sheet.getAttribute('style')).toBe('--clinic-accent:#7c3aed'),
    ],
    [
      'an accent that tries to add style as the default',
      { template: { accentColor: '#0e7490;background:url(x)' } },
      ({ sheet }) => expect(sheet.getAttribute('style')).toBe('--clinic-accent:#7c3aed'),
    ],
    [
      'an empty clinic name as the fallback with its monogram',
      { template: { clinicName: '  ' } },
      ({ sheet }) => {
        expect(sheet.querySelector('.paper-clinic-name')?.textContent).toBe('Your Clinic Name');
        expect(sheet.querySelector('.paper-monogram')?.textContent).toBe('YO');
      },
    ],
    [
      'blank terms as the two default lines',
      { template: { termsText: ' \n \n' } },
      ({ sheet }) => expect(sheet.querySelectorAll('.paper-terms li')).toHaveLength(2),
    ],
    [
      'two terms around an empty line as two bullets',
      { template: { termsText: 'Pay in 7 days\n\n No refunds ' } },
      ({ sheet }) =>
        expect([...sheet.querySelectorAll('.paper-terms li')].map((li) => li.textContent)).toEqual([
          'Pay in 7 days',
          'No refunds',
        ]),
    ],
    [
      'the phone switch off without email and phone',
      { template: { email: 'a@b.in', phone: '080 1234', address: 'MG Road', showPhone: false } },
      ({ text }) => {
        expect(text).toContain('MG Road');
        expect(text).not.toContain('Email:');
        expect(text).not.toContain('Tel:');
      },
    ],
    [
      'the GST switch on with the GSTIN',
      { template: { gstNumber: '29ABCDE1234F1Z5' } },
      ({ text }) => expect(text).toContain('GSTIN: 29ABCDE1234F1Z5'),
    ],
    [
      'the GST switch off without it',
      { template: { gstNumber: '29ABCDE1234F1Z5', showGst: false } },
      ({ text }) => expect(text).not.toContain('GSTIN'),
    ],
    [
      'the discount as a row',
      {},
      ({ row }) => {
        expect(row('Subtotal')).toBe('₹6,000.00');
        expect(row('Discount')).toBe('− ₹500.00');
        expect(row('Grand Total')).toBe('₹6,490.00');
      },
    ],
    [
      'the discount switch off as a netted subtotal',
      { template: { showDiscount: false } },
      ({ row }) => {
        expect(row('Subtotal')).toBe('₹5,500.00');
        expect(row('Discount')).toBeNull();
        expect(row('Net Taxable Amount')).toBe('₹5,500.00');
        expect(row('Grand Total')).toBe('₹6,490.00');
      },
    ],
    [
      'the invoice’s own 0 % over the clinic’s rate',
      { invoiceDoc: { ...INVOICE, cgstPercent: 0 }, template: { cgstPercent: 5 } },
      ({ row }) => {
        expect(row('CGST @0%')).toBe('₹0.00');
        expect(row('SGST @9%')).toBe('₹495.00');
      },
    ],
    [
      'the clinic’s rate without the invoice’s',
      { template: { cgstPercent: 2.5, sgstPercent: 2.5 } },
      ({ row }) => expect(row('CGST @2.5%')).toBe('₹137.50'),
    ],
    [
      '9 % without any rate',
      { template: {} },
      ({ row }) => expect(row('CGST @9%')).toBe('₹495.00'),
    ],
    [
      'the words of the grand total',
      {},
      ({ text }) =>
        expect(text).toContain('Amount in Words: Six Thousand Four Hundred Ninety Rupees Only'),
    ],
    [
      'the signature switch off as a blank line',
      {
        invoiceDoc: { ...INVOICE, doctorSignatureUrl: 'https://x/sig.png' },
        template: { showSignature: false },
      },
      ({ sheet }) => {
        expect(sheet.querySelector('img[alt="Signature"]')).toBeNull();
        expect(sheet.querySelector('.paper-signature-line')).not.toBeNull();
      },
    ],
    [
      'the doctor’s signature before the clinic’s',
      {
        invoiceDoc: { ...INVOICE, doctorSignatureUrl: 'https://x/doc.png', doctorName: 'Dr Rao' },
        template: { signatureUrl: 'https://x/clinic.png' },
      },
      ({ sheet }) => {
        expect(sheet.querySelector('img[alt="Signature"]')?.getAttribute('src')).toBe(
          'https://x/doc.png',
        );
        expect(sheet.querySelector('.paper-signatory')?.textContent).toBe('Dr Rao');
      },
    ],
    [
      'the footer only with text and the switch',
      { template: { footerText: 'Thank you' } },
      ({ sheet }) =>
        expect(sheet.querySelector('footer.paper-footer')?.textContent).toBe('Thank you'),
    ],
    [
      'a layout without a body as classic',
      { template: { invoiceLayout: 'no_such_layout' } },
      ({ sheet }) => {
        expect(sheet.className).toBe('clinic-paper');
        expect(sheet.querySelector('.paper-table')).not.toBeNull();
      },
    ],
    [
      'the preview class on the sheet',
      { className: 'clinic-paper-preview' },
      ({ sheet }) => expect(sheet.className).toBe('clinic-paper clinic-paper-preview'),
    ],
  ])('draws %s', (_name, props, check) => {
    check(paper(props));
  });

  it('draws a prescription with the default advice and the doctor as signatory', () => {
    const { sheet, text } = paper({
      kind: 'Prescriptions',
      invoiceDoc: undefined,
      document: { ...PRESCRIPTION, doctorName: 'Dr Anil Kumar' },
    });
    expect(sheet.querySelector('.paper-title')?.textContent).toBe('PRESCRIPTION');
    expect(text).toContain('• Avoid hard foods on the treated side.');
    expect(sheet.querySelector('.rx-signatory')?.textContent).toBe('Dr Anil Kumar');
  });

  it('draws a consent form without a signature as a blank line', () => {
    const consent: ConsentDoc = {
      patientName: '',
      patientId: '',
      date: '05 Mar 2026',
      documentName: '',
      bodyHtml: '',
    };
    const { sheet, text } = paper({
      kind: 'Consent Forms',
      invoiceDoc: undefined,
      consentDoc: consent,
    });
    expect(text).toContain('Patient Name: —');
    expect(text).toContain('Document: Consent Form');
    expect(text).toContain('I have understood the proposed treatment');
    expect(text).not.toContain('Electronically signed on');
    expect(sheet.querySelector('img[alt="Patient signature"]')).toBeNull();
    const signed = paper({
      kind: 'Consent Forms',
      invoiceDoc: undefined,
      consentDoc: { ...consent, signatureDataUrl: 'data:image/png;base64,AAAA' },
    });
    expect(signed.text).toContain('Electronically signed on 05 Mar 2026');
  });
});

describe('stored text on paper', () => {
  const MARKUP = `<img src=x onerror=alert(1)>"quoted" & <b>bold</b>`;

  it('adds no element or attribute of its own', () => {
    const hostile = (label: string) => `${label} ${MARKUP}`;
    const clean = paper({
      invoiceDoc: { ...INVOICE, notes: 'Plain', paymentMethod: 'Cash' },
      template: { tagline: 'Care', footerText: 'Thanks' },
    });
    const marked = paper({
      invoiceDoc: {
        ...INVOICE,
        patientName: hostile('name'),
        notes: hostile('notes'),
        paymentMethod: hostile('method'),
        items: INVOICE.items.map((line) => ({ ...line, description: hostile(line.description) })),
      },
      template: {
        clinicName: hostile('clinic'),
        tagline: hostile('tagline'),
        footerText: hostile('footer'),
      },
    });
    const shape = (sheet: Element) =>
      [...sheet.querySelectorAll('*')].map(
        (el) => `${el.localName}[${[...el.attributes].map((a) => a.name).join(',')}]`,
      );
    expect(shape(marked.sheet)).toEqual(shape(clean.sheet));
    expect(marked.sheet.querySelector('img')).toBeNull();
    expect(marked.text).toContain(`name ${MARKUP}`);
    expect(marked.text).toContain(`Root canal ${MARKUP}`);
  });
});

describe('paper formats', () => {
  it.each([
    [4500, '4,500.00'],
    [100000, '1,00,000.00'],
    [0.005, '0.01'],
    [-12.5, '-12.50'],
  ])('prints %d as %s', (amount, text) => {
    expect(formatPaperAmount(amount)).toBe(text);
  });

  it.each([
    ['', 'CL'],
    ['  ', 'CL'],
    ['smile', 'SM'],
    [' anil   kumar rao', 'AK'],
  ])('takes the initials of %j as %s', (name, initials) => {
    expect(initialsOf(name)).toBe(initials);
  });
});
