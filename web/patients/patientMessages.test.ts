import { describe, expect, it, vi } from 'vitest';
import { whatsappChatUrl } from '../foundation/layout/links';
import {
  billMessage,
  consentMessage,
  createAndSendConsentLink,
  deliverMessage,
  prescriptionMessage,
  reminderMessage,
  reviewFailure,
  reviewMessage,
  type ClinicValues,
  type Delivery,
  type Message,
} from './patientMessages';
import type { ProfileInvoice } from './profileRecords';

const CLINIC: ClinicValues = {
  clinicName: 'Smile Dental',
  phone: '9812345678',
  reviewLink: 'https://g.page/r',
};
const NO_NAME: ClinicValues = { clinicName: '', phone: '', reviewLink: '' };

const invoice = (
  number: string,
  total: number | string,
  paid: number | string,
): ProfileInvoice => ({
  id: number,
  invoice_number: number,
  total_amount: total,
  paid_amount: paid,
  status: 'pending',
  created_at: '2025-03-05T10:00:00Z',
});

const prescription = {
  id: 'rx',
  created_at: '2025-03-05T10:00:00Z',
  medications: [{ medicine: 'Amoxicillin' }, { medicine: 'Ibuprofen' }],
};

function delivery(
  answer: { data: unknown; error: { message: string } | null },
  clinicId: string | null = 'branch',
) {
  const send = vi.fn(async () => answer);
  const openChat = vi.fn();
  const given: Delivery = { clinicId, phone: '9123456780', send, openChat };
  return { given, send, openChat };
}

const SENDS: [string, Message][] = [
  ['consent', consentMessage('Asha', 'Extraction', 'https://x/consent/abc', CLINIC)],
  ['bill', billMessage('Asha', invoice('INV-1', 1500, 500), CLINIC)],
  ['prescription', prescriptionMessage('Asha', prescription, CLINIC)],
  ['reminder', reminderMessage('Asha', invoice('INV-1', 1500, 500), CLINIC)],
];

const OUTCOMES = [
  ['sent', { data: { sent: true }, error: null }, 'branch', true],
  ['a call error', { data: null, error: { message: 'down' } }, 'branch', false],
  ['an error in the answer', { data: { error: 'no template' }, error: null }, 'branch', false],
  ['switched off', { data: { skipped: true }, error: null }, 'branch', false],
  ['no clinic', { data: { sent: true }, error: null }, null, false],
] as const;

describe('sending a message or falling back to the chat', () => {
  describe.each(SENDS)('%s', (_, message) => {
    it.each(OUTCOMES)('%s', async (_, answer, clinicId, sent) => {
      const { given, send, openChat } = delivery(answer, clinicId);
      const toast = await deliverMessage(message, given);
      expect(toast).toBe(sent ? message.sentToast : message.fallbackToast);
      expect(send).toHaveBeenCalledTimes(clinicId ? 1 : 0);
      if (clinicId)
        expect(send).toHaveBeenCalledWith(
          'branch',
          message.eventKey,
          '9123456780',
          message.variables,
        );
      expect(openChat).toHaveBeenCalledTimes(sent ? 0 : 1);
      if (!sent) expect(openChat).toHaveBeenCalledWith('9123456780', message.fallback);
    });
  });

  it('writes the fallback texts', () => {
    expect(billMessage('Asha', invoice('INV-7', 1500, 500), CLINIC).fallback).toBe(
      "Hi Asha, here's your bill INV-7: ₹1,500 total, ₹1,000 due.",
    );
    expect(billMessage('Asha', invoice('INV-7', '1500', '1500'), CLINIC).fallback).toBe(
      "Hi Asha, here's your bill INV-7: ₹1,500 total — paid in full.",
    );
    expect(prescriptionMessage('Asha', prescription, CLINIC).fallback).toBe(
      'Hi Asha, your prescription from 5/3/2025: Amoxicillin, Ibuprofen.',
    );
    expect(prescriptionMessage('Asha', { ...prescription, medications: [] }, CLINIC).fallback).toBe(
      'Hi Asha, your prescription from 5/3/2025.',
    );
    expect(consentMessage('Asha', 'Extraction', 'https://x/consent/abc', CLINIC).fallback).toBe(
      'Hi Asha, please review and sign this form: Extraction\nhttps://x/consent/abc',
    );
  });

  it('names the clinic "us" and the contact "the clinic" when the clinic has not set them', () => {
    for (const [, message] of SENDS) expect(message.variables.clinic_name).toBe('Smile Dental');
    expect(billMessage('Asha', invoice('INV-1', 1, 0), NO_NAME).variables.clinic_name).toBe('us');
    expect(prescriptionMessage('Asha', prescription, NO_NAME).variables).toEqual({
      patient_name: 'Asha',
      doctor_name: '',
      clinic_name: 'us',
      contact_number: 'the clinic',
    });
    expect(billMessage('Asha', invoice('INV-1', 1, 0), CLINIC).variables.date).toBe('05/03/2025');
  });

  it("reminds of the invoice's own balance, not the patient's total", () => {
    // Two unpaid bills: ₹1,000 left on the older one and ₹800 on the newer.
    const older = invoice('INV-1', 1500, 500);
    const message = reminderMessage('Asha', older, CLINIC);
    expect(message.variables).toEqual({
      patient_name: 'Asha',
      clinic_name: 'Smile Dental',
      amount_due: '₹1,000',
      invoice_number: 'INV-1',
    });
    expect(message.fallback).toBe(
      'Hi Asha, a friendly reminder that ₹1,000 is outstanding on invoice INV-1.',
    );
  });

  it('opens the chat at the number the foundation gives a stored phone', () => {
    expect(whatsappChatUrl('9123456780', 'Hi')).toMatch(/\/919123456780\?text=Hi$/);
    expect(whatsappChatUrl('9112345678', 'Hi')).toMatch(/\/919112345678\?/);
    expect(whatsappChatUrl('919123456780', 'Hi')).toMatch(/\/919123456780\?/);
  });

  it.each([
    [{ data: { sent: true }, error: null }, null],
    [{ data: null, error: { message: 'down' } }, 'Could not send: down'],
    [
      { data: { error: 'bad template' }, error: { message: 'down' } },
      'Could not send: bad template',
    ],
    [{ data: {}, error: { message: '' } }, 'Could not send: template not set up in MSG91 yet'],
    [
      { data: { skipped: true }, error: null },
      'This is turned off in Notifications — enable "Google Review Request" first.',
    ],
  ])('reports a review request answered %j', (answer, failure) => {
    expect(reviewFailure(answer)).toBe(failure);
    expect(reviewMessage('Asha', CLINIC).fallback).toBeNull();
  });
});

describe('the consent link', () => {
  const request = (insert: () => Promise<{ message: string } | null>) => ({
    templateId: 't1',
    templateName: 'Extraction',
    patientId: 'p1',
    patientName: 'Asha',
    clinic: CLINIC,
    origin: 'https://clinic.example',
    now: new Date('2025-03-05T10:00:00Z'),
    insert: vi.fn(insert),
  });

  it('stores a pending link of the branch for five minutes and sends its address', async () => {
    const asked = request(async () => null);
    const { given, send } = delivery({ data: { sent: true }, error: null });
    const outcome = await createAndSendConsentLink(asked, given);
    expect(outcome).toEqual({ toast: 'Consent link sent via WhatsApp.', type: 'success' });
    const [row] = asked.insert.mock.calls[0] as unknown as [Record<string, string>];
    expect(row).toMatchObject({
      template_id: 't1',
      patient_id: 'p1',
      clinic_id: 'branch',
      status: 'pending',
      expires_at: '2025-03-05T10:05:00.000Z',
    });
    expect(row.token).toMatch(/^[0-9a-f]{32}$/);
    const variables = (send.mock.calls[0] as unknown[])[3] as Record<string, string>;
    expect(variables.consent_form_link).toBe(`https://clinic.example/consent/${row.token}`);
  });

  it('sends nothing when the link cannot be stored', async () => {
    const { given, send, openChat } = delivery({ data: { sent: true }, error: null });
    const outcome = await createAndSendConsentLink(
      request(async () => ({ message: 'denied' })),
      given,
    );
    expect(outcome).toEqual({ toast: 'Could not create link: denied', type: 'error' });
    expect(send).not.toHaveBeenCalled();
    expect(openChat).not.toHaveBeenCalled();
  });
});
