import { describe, expect, it } from 'vitest';
import { costText, filterLog, monthFigures, toLogEntry, type MessageLogRow } from './messageLog';
import { enabledFromRows, NOTIFICATION_EVENTS, preferenceRows } from './notificationEvents';
import { sendOutcome } from './sendOutcome';

const log = (id: string, channel: string, status: string, cost: number | null): MessageLogRow => ({
  id,
  channel,
  status,
  cost,
  event_key: 'invoice_sent',
  recipient: '919800000001',
  created_at: '2024-03-05T10:00:00Z',
  error_message: null,
  variables: null,
});

const rows = [
  log('a', 'whatsapp', 'sent', 0.115),
  log('b', 'whatsapp', 'sent', null),
  log('c', 'email', 'sent', 5),
  log('d', 'whatsapp', 'failed', 0.8631),
  log('e', 'whatsapp', 'queued', null),
];

describe('the month figures and the log', () => {
  it('counts sent WhatsApp messages only, an empty cost adding nothing', () => {
    expect(monthFigures(rows)).toEqual({ sent: 2, spend: 0.115 });
  });

  it.each([
    ['All Channels', 'All Status', ['a', 'b', 'c', 'd', 'e']],
    ['WhatsApp', 'All Status', ['a', 'b', 'd', 'e']],
    ['All Channels', 'Sent', ['a', 'b', 'c']],
    ['WhatsApp', 'Queued', ['e']],
    ['WhatsApp', 'Failed', ['d']],
  ] as const)('%s and %s keep %j', (channel, status, ids) => {
    expect(filterLog(rows.map(toLogEntry), channel, status).map((entry) => entry.id)).toEqual(ids);
  });

  it('shows a cost with three decimals, none or 0 as a dash', () => {
    expect([0.115, 0, null].map(costText)).toEqual(['₹0.115', '—', '—']);
  });
});

describe('preferences', () => {
  it('starts every event on and takes each stored choice', () => {
    const enabled = enabledFromRows([
      { event_key: 'payment_reminder', whatsapp_enabled: false },
      { event_key: 'not_an_event', whatsapp_enabled: false },
    ]);
    expect(Object.values(enabled).filter((on) => !on)).toHaveLength(1);
    expect(enabled.payment_reminder).toBe(false);
    const saved = preferenceRows('c1', enabled, new Date('2024-03-05T10:00:00Z'));
    expect(saved).toHaveLength(NOTIFICATION_EVENTS.length);
    expect(saved[4]).toEqual({
      clinic_id: 'c1',
      event_key: 'payment_reminder',
      whatsapp_enabled: false,
      email_enabled: false,
      updated_at: '2024-03-05T10:00:00.000Z',
    });
  });

  it.each([
    [{ data: { ok: true }, error: null }, { kind: 'sent' }],
    [{ data: { skipped: true }, error: null }, { kind: 'skipped' }],
    [
      { data: { error: 'Invalid phone number.' }, error: { message: 'HTTP 400' } },
      { kind: 'failed', reason: 'Invalid phone number.' },
    ],
    [
      { data: null, error: { message: 'Failed to fetch' } },
      { kind: 'failed', reason: 'Failed to fetch' },
    ],
    [
      { data: { error: true }, error: null },
      { kind: 'failed', reason: 'Unknown error' },
    ],
  ])('reads %j as %j', (result, outcome) => {
    expect(sendOutcome(result)).toEqual(outcome);
  });
});
