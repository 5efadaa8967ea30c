import { afterEach, describe, expect, it, vi } from 'vitest';
import { notificationWasSent, sendNotification } from './sendNotification';

function answerWith(response: Response | Error) {
  const fetchMock = vi.fn(async () => {
    if (response instanceof Error) throw response;
    return response;
  });
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}

const json = (body: unknown, status: number) =>
  new Response(typeof body === 'string' ? body : JSON.stringify(body), { status });

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('sendNotification', () => {
  it('posts the four body fields to the function', async () => {
    const fetchMock = answerWith(json({ sent: true }, 200));
    await sendNotification('c1', 'appointment_booked', '9876543210', { patient_name: 'Asha' });
    const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toMatch(/\/functions\/v1\/send-whatsapp-message$/);
    expect(JSON.parse(String(init.body))).toEqual({
      clinicId: 'c1',
      eventKey: 'appointment_booked',
      recipientPhone: '9876543210',
      variables: { patient_name: 'Asha' },
    });
  });

  it.each([
    ['a plain success', json({ ok: true }, 200), true, { ok: true }, false],
    ['a skipped event', json({ skipped: true }, 200), false, { skipped: true }, false],
    [
      'an error inside a success',
      json({ error: 'template missing' }, 200),
      false,
      { error: 'template missing' },
      false,
    ],
    [
      'a failed call with a JSON body',
      json({ error: 'provider down' }, 502),
      false,
      { error: 'provider down' },
      true,
    ],
    ['a failed call with a text body', json('Bad gateway', 502), false, null, true],
    ['no connection', new TypeError('Failed to fetch'), false, null, true],
  ])('reads %s', async (_name, response, sent, data, logged) => {
    answerWith(response);
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const result = await sendNotification('c1', 'invoice_sent', '98', {});
    expect(result.data).toEqual(data);
    expect(notificationWasSent(result)).toBe(sent);
    expect(result.error !== null).toBe(logged);
    if (logged) expect(log.mock.calls[0][0]).toBe('Notification "invoice_sent" failed:');
    else expect(log).not.toHaveBeenCalled();
  });
});
