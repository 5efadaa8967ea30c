import { describe, expect, it } from 'vitest';
import { buildCsv } from '../foundation/csv/csvText';
import {
  htmlToPlainText,
  linkDocumentName,
  newConsentLinkRow,
  newConsentToken,
  signedFormsCsvRows,
  toWhatsAppPhone,
  type ConsentLink,
} from './consentLinks';

const link = (fields: Partial<ConsentLink>): ConsentLink => ({
  id: 'l1',
  template_id: 't1',
  patient_id: null,
  token: 'a'.repeat(32),
  status: 'pending',
  ...fields,
});

describe('new consent links', () => {
  it('carry a 32-digit lower-case hex token, pending, five minutes, no patient when none', () => {
    const now = new Date('2026-03-05T10:00:00.000Z');
    const row = newConsentLinkRow('t1', null, 'c1', now);
    expect(row.token).toMatch(/^[0-9a-f]{32}$/);
    expect(newConsentToken()).not.toBe(newConsentToken());
    expect(row).toMatchObject({
      template_id: 't1',
      patient_id: null,
      status: 'pending',
      clinic_id: 'c1',
      expires_at: '2026-03-05T10:05:00.000Z',
    });
  });
});

describe('htmlToPlainText', () => {
  it.each([
    ['<h3>Risks</h3><p>Bleeding,\n  swelling</p>', 'Risks Bleeding, swelling'],
    ['<p onclick="x()">Hi</p><script>y</script>', 'Hi y'],
    ['', ''],
    [null, ''],
  ])('%j reads %j', (html, text) => expect(htmlToPlainText(html)).toBe(text));
});

describe('toWhatsAppPhone', () => {
  it.each([
    ['9123456780', '919123456780'],
    ['9112345678', '919112345678'],
    ['+91 91234 56780', '919123456780'],
  ])('%s opens %s', (phone, number) => expect(toWhatsAppPhone(phone)).toBe(number));
});

describe('signed forms', () => {
  it('keep the name they were signed under; unsigned links show the live template', () => {
    const template = { name: 'Renamed later' };
    expect(
      linkDocumentName(
        link({ status: 'signed', signed_template_name: 'As signed', consent_templates: template }),
      ),
    ).toBe('As signed');
    expect(linkDocumentName(link({ status: 'signed', consent_templates: null }))).toBe('');
    expect(linkDocumentName(link({ consent_templates: template }))).toBe('Renamed later');
  });

  it('export as quoted CSV with quotes doubled and formulas guarded, every character kept', () => {
    const rows = signedFormsCsvRows([
      link({
        status: 'signed',
        signature_name: 'Anil "Andy" Rao',
        signed_template_name: 'Extraction, lower',
        signed_at: '2026-03-05T10:01:00.000Z',
      }),
      link({
        status: 'signed',
        signature_name: '=HYPERLINK("x")',
        patients: { name: 'Ignored' },
        signed_template_name: null,
        signed_at: null,
      }),
      link({ status: 'signed', signature_name: ' ', patients: { name: 'Meera' } }),
    ]);
    expect(buildCsv(rows)).toBe(
      [
        '"Patient","Document","Signed at"',
        '"Anil ""Andy"" Rao","Extraction, lower","2026-03-05T10:01:00.000Z"',
        '"\'=HYPERLINK(""x"")","",""',
        '"Meera","",""',
      ].join('\n'),
    );
  });
});
