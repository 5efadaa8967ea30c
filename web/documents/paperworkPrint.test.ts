import { describe, expect, it, vi } from 'vitest';

vi.mock('../foundation/backend/backendClient', () => ({ backendClient: {} }));
const { linkConsentDoc, templateConsentDoc } = await import('./paperworkPrint');

const FIELDS = {
  signed_content: '<p>As signed</p>',
  signature_data_url: 'data:image/png;base64,SIG',
  consent_templates: { content: '<p>Edited since</p>' },
};

describe('printing consent links', () => {
  it('prints a signed form from its own snapshot, never the edited template', () => {
    const doc = linkConsentDoc(
      {
        id: 'l1',
        template_id: 't1',
        patient_id: 'p1',
        token: 'x',
        status: 'signed',
        signature_name: '',
        signed_at: '2026-03-05T10:01:00.000Z',
        signed_template_name: 'Extraction',
        consent_templates: { name: 'Renamed' },
        patients: { name: 'Meera' },
      },
      FIELDS,
    );
    expect(doc).toMatchObject({
      patientName: 'Meera',
      patientId: '—',
      documentName: 'Extraction',
      bodyHtml: '<p>As signed</p>',
      signatureDataUrl: 'data:image/png;base64,SIG',
    });
    expect(doc.date).toMatch(/^\d{2} Mar 2026, \d{2}:\d{2}$/);
  });

  it('prints an unsigned link from the live template, dated at its creation', () => {
    const doc = linkConsentDoc(
      {
        id: 'l1',
        template_id: 't1',
        patient_id: null,
        token: 'x',
        status: 'pending',
        created_at: '2026-03-05T10:00:00.000Z',
        consent_templates: { name: 'Renamed' },
      },
      FIELDS,
    );
    expect(doc).toMatchObject({
      patientName: 'Sample Patient',
      documentName: 'Renamed',
      bodyHtml: '<p>Edited since</p>',
      date: '05 Mar 2026',
    });
  });

  it('prints a template as a sample form', () => {
    expect(
      templateConsentDoc(
        { id: 't1', name: 'Implant', content: '<p>x</p>', is_active: true },
        new Date(2026, 2, 5),
      ),
    ).toEqual({
      patientName: 'Sample Patient',
      patientId: '—',
      date: '05 Mar 2026',
      documentName: 'Implant',
      bodyHtml: '<p>x</p>',
    });
  });
});
