import { describe, expect, it } from 'vitest';
import type { PatientRow } from './patientRecords';
import {
  consentDoc,
  documentChips,
  documentEntries,
  filterDocuments,
  filterImaging,
  imagingChips,
  prescriptionDoc,
  type PatientConsentLink,
} from './profileFiles';

const patient = {
  id: '0123456789abcdef',
  name: 'Asha Rao',
  phone: '9123456780',
  age: null,
} as unknown as PatientRow;

const link = (fields: Partial<PatientConsentLink>): PatientConsentLink => ({
  id: 'l1',
  token: 'a'.repeat(32),
  status: 'pending',
  created_at: '2025-03-01T09:00:00Z',
  consent_templates: { name: 'Extraction', content: '<p>Now.</p>' },
  ...fields,
});

describe('the documents list', () => {
  const entries = documentEntries({
    documents: [
      {
        id: 'd1',
        file_name: 'referral.pdf',
        file_type: 'application/pdf',
        file_url: 'https://files/d1',
        created_at: '2025-03-02T09:00:00Z',
      },
      {
        id: 'd2',
        file_name: 'note',
        label: 'GP letter',
        file_type: '',
        created_at: '2025-01-01T00:00:00Z',
      },
    ],
    prescriptions: [{ id: 'rx', created_at: '2025-03-03T09:00:00Z', medications: [] }],
    invoices: [
      {
        id: 'i1',
        invoice_number: 'INV-1',
        total_amount: '1500',
        paid_amount: 0,
        status: 'pending',
        created_at: '2025-03-04T09:00:00Z',
      },
    ],
    consentLinks: [
      // Sent last week, signed today: it sorts by its signing.
      link({
        id: 'signed',
        status: 'signed',
        signed_at: '2025-03-05T09:00:00Z',
        created_at: '2025-02-20T09:00:00Z',
        signed_template_name: 'Extraction (as signed)',
        signed_content: '<p>Then.</p>',
      }),
      link({ id: 'pending', created_at: '2025-02-10T09:00:00Z' }),
      link({
        id: 'expired',
        status: 'expired',
        created_at: '2025-02-01T09:00:00Z',
        consent_templates: null,
      }),
    ],
  });

  it('merges the four sources newest first, with their texts, downloads and deletes', () => {
    expect(entries.map((e) => [e.key, e.category, e.title, e.line])).toEqual([
      ['consent-signed', 'Consent Forms', 'Extraction (as signed)', 'Signed'],
      ['invoice-i1', 'Invoices', 'INV-1', '₹1,500'],
      ['prescription-rx', 'Prescriptions', 'Prescription', 'No medications listed'],
      ['document-d1', 'Uploads', 'referral.pdf', 'PDF'],
      ['consent-pending', 'Consent Forms', 'Extraction', 'Sent — awaiting signature'],
      ['consent-expired', 'Consent Forms', 'Consent form', 'Expired'],
      ['document-d2', 'Uploads', 'GP letter', 'FILE'],
    ]);
    const byKey = Object.fromEntries(entries.map((e) => [e.key, e]));
    expect(byKey['consent-signed'].download?.kind).toBe('consent');
    expect(byKey['consent-pending'].download).toBeUndefined();
    expect(byKey['consent-pending'].href).toBe(`/consent/${'a'.repeat(32)}`);
    expect(byKey['invoice-i1']).toMatchObject({ invoiceId: 'i1', remove: { kind: 'invoice' } });
    expect(byKey['document-d1']).toMatchObject({
      href: 'https://files/d1',
      remove: { kind: 'document', id: 'd1' },
    });
    expect(byKey['prescription-rx'].remove).toBeUndefined();
  });

  it('counts each folder; nothing ever files under Reports or Patient Forms', () => {
    expect(documentChips(entries).map((chip) => chip.label)).toEqual([
      'All Documents (7)',
      'Consent Forms (3)',
      'Prescriptions (1)',
      'Reports (0)',
      'Invoices (1)',
      'Patient Forms (0)',
      'Uploads (2)',
    ]);
    expect(filterDocuments(entries, 'Reports')).toEqual([]);
  });

  it('prints a signed form from the server copy, not the template as it reads now', () => {
    const signed = link({
      status: 'signed',
      signed_at: '2025-03-05T09:07:00Z',
      signed_template_name: 'Extraction v1',
      signed_content: '<p>Then.</p>',
      signature_data_url: 'data:image/png;base64,AA',
      consent_templates: null,
    });
    expect(consentDoc(patient, signed)).toMatchObject({
      patientName: 'Asha Rao',
      patientId: '01234567',
      documentName: 'Extraction v1',
      bodyHtml: '<p>Then.</p>',
      signatureDataUrl: 'data:image/png;base64,AA',
    });
    expect(consentDoc(patient, link({ consent_templates: null }))).toBeNull();
  });
});

describe('imaging chips', () => {
  const rows = [
    { id: '1', category: 'OPG' },
    { id: '2', category: 'X-Ray' },
    { id: '3', category: 'OPG' },
  ];

  it('filter by the exact category, so other categories show only under All Images', () => {
    expect(imagingChips(rows).map((chip) => chip.label)).toEqual([
      'All Images (3)',
      'IOPA (0)',
      'OPG (2)',
      'Bitewing (0)',
      'CBCT (0)',
      'Photo (0)',
      'Scan (0)',
    ]);
    expect(filterImaging(rows, 'OPG').map((row) => row.id)).toEqual(['1', '3']);
    expect(filterImaging(rows, 'all')).toHaveLength(3);
  });
});

describe('a downloaded prescription', () => {
  it('maps the stored prescription, with a dash for a missing age', () => {
    expect(
      prescriptionDoc(patient, {
        id: 'rx',
        created_at: '2025-03-05T10:00:00Z',
        chief_complaint: 'Pain',
        diagnosis: null,
        follow_up_date: '2025-03-12',
        medications: [
          {
            medicine: 'Amoxicillin',
            dose: '1-0-1',
            duration: '5 days',
            instructions: 'After Food',
          },
        ],
      }),
    ).toEqual({
      patientName: 'Asha Rao',
      patientId: '01234567',
      ageSex: '—y',
      date: '05 Mar 2025',
      contact: '9123456780',
      chiefComplaint: 'Pain',
      diagnosis: '',
      nextAppointment: '2025-03-12',
      generalInstructions: '',
      medicines: [
        { medicine: 'Amoxicillin', dose: '1-0-1', duration: '5 days', instructions: 'After Food' },
      ],
    });
    expect(prescriptionDoc({ ...patient, age: 0 }, { id: 'rx', created_at: null }).ageSex).toBe(
      '0y',
    );
  });
});
