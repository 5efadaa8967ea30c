import { describe, expect, it } from 'vitest';
import { DEFAULT_ACCENT, escapeHtml, patientFileHtml, safeAccent } from './patientFile';
import type { PatientRow } from './patientRecords';

const patient = (fields: Partial<PatientRow> = {}) =>
  ({
    id: 'p1',
    name: 'Ravi <b>&</b> Kumar',
    phone: '9123456780',
    age: 0,
    gender: '',
    address: null,
    referred_by: null,
    registered_at: null,
    created_at: null,
    ...fields,
  }) as PatientRow;

const file = (fields: Partial<Parameters<typeof patientFileHtml>[0]> = {}) =>
  patientFileHtml({
    patient: patient(),
    patientNumber: '10001',
    clinic: { clinicName: '', address: '', phone: '' },
    casePapers: [],
    prescriptions: [],
    invoices: [],
    accent: '#123abc',
    today: new Date('2025-03-05T10:00:00Z'),
    ...fields,
  });

describe('the printed patient file', () => {
  it('escapes every text from the records', () => {
    expect(escapeHtml(`<a href="x">'&'</a>`)).toBe(
      '&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;',
    );
    const html = file({
      casePapers: [
        {
          id: 'c',
          visit_number: 1,
          status: null,
          created_at: null,
          chief_complaints: ['<img src=x onerror=alert(1)>'],
        },
      ],
    });
    expect(html).toContain('<title>Patient File - Ravi &lt;b&gt;&amp;&lt;/b&gt; Kumar</title>');
    expect(html).not.toContain('<b>&</b>');
    expect(html).not.toContain('<img');
  });

  it('prints empty sections, age 0 left out and the clinic named Veltrano without a name', () => {
    const html = file();
    expect(html).toContain('<dt>Age / Gender</dt><dd>—</dd>');
    expect(html).toContain('<dt>Village / City</dt><dd>Unknown</dd>');
    expect(html).toContain('<dt>Referred by</dt><dd>Direct</dd>');
    expect(html).toContain('No visits on file.');
    expect(html).toContain('No prescriptions on file.');
    expect(html).toContain('<h1>VELTRANO</h1>');
    expect(html).toContain('<span>Veltrano</span>');
    expect(file({ patient: patient({ age: 34, gender: 'male' }) })).toContain('<dd>34 / male</dd>');
  });

  it('lists visits highest first, prescriptions and the outstanding balance in orange', () => {
    const html = file({
      casePapers: [
        {
          id: 'a',
          visit_number: 1,
          status: null,
          created_at: '2025-01-05T09:00:00Z',
          chief_complaints: ['Pain'],
        },
        {
          id: 'b',
          visit_number: 2,
          status: null,
          created_at: '2025-02-05T09:00:00Z',
          doctor_name: 'Dr. Mehta',
        },
      ],
      prescriptions: [
        { id: 'r', created_at: '2025-02-05T09:00:00Z', medications: [{ medicine: 'Amoxicillin' }] },
      ],
      invoices: [
        {
          id: 'i',
          invoice_number: 'I',
          total_amount: 150000,
          paid_amount: '500',
          status: 'partial',
          created_at: null,
        },
      ],
    });
    expect(html.indexOf('<td>2</td>')).toBeLessThan(html.indexOf('<td>1</td>'));
    expect(html).toContain('<td>Not assigned</td>');
    expect(html).toContain('<td>05 Feb 2025</td><td>Amoxicillin</td>');
    expect(html).toContain('<dd style="color: #ea580c">₹1,49,500</dd>');
  });

  it.each([
    ['#0f8a73', '#0f8a73'],
    [' #ABC ', '#ABC'],
    ['rgb(15, 138, 115)', 'rgb(15, 138, 115)'],
    ['', DEFAULT_ACCENT],
    ['red; } body { display: none', DEFAULT_ACCENT],
    ['#0f8a73</style><script>alert(1)</script>', DEFAULT_ACCENT],
    ['rgb(1,2,3) url(x)', DEFAULT_ACCENT],
  ])('takes the accent %j as %j', (given, accent) => {
    expect(safeAccent(given)).toBe(accent);
  });

  it('never writes a hostile accent into the style sheet', () => {
    const html = file({ accent: '#000</style><script>alert(1)</script>' });
    expect(html).not.toContain('<script>');
    expect(html).toContain(`color: ${DEFAULT_ACCENT}`);
  });
});
