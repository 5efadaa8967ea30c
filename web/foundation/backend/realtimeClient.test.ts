import { afterEach, describe, expect, it, vi } from 'vitest';
import { RealtimeClient } from './realtimeClient';
import { FakeSocket } from './testSocket';

function setup(onSessionEnded?: () => void) {
  const sockets: FakeSocket[] = [];
  const client = new RealtimeClient({
    onSessionEnded,
    url: 'ws://backend.test/realtime/v1/websocket?apikey=anon',
    connect: (url) => {
      const socket = new FakeSocket(url);
      sockets.push(socket);
      return socket;
    },
    accessToken: async () => 'token-1',
  });
  return { client, sockets };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

afterEach(() => {
  vi.useRealTimers();
});

describe('RealtimeClient', () => {
  it('subscribes on open, delivers matching changes and after a reconnect re-subscribes and asks for a fresh read', async () => {
    vi.useFakeTimers();
    const { client, sockets } = setup();
    const changes: string[] = [];
    const statuses: string[] = [];
    client
      .channel('dashboard:appointments')
      .on({ event: '*', table: 'appointments' }, (payload) =>
        changes.push(payload?.event ?? 'read again'),
      )
      .subscribe((status) => statuses.push(status));
    expect(sockets).toHaveLength(1);
    sockets[0].open();
    await flush();
    expect(sockets[0].sent).toEqual([
      {
        type: 'subscribe',
        topic: 'dashboard:appointments',
        access_token: 'token-1',
        changes: [{ event: '*', schema: 'public', table: 'appointments' }],
      },
    ]);
    sockets[0].receive({ type: 'subscribed', topic: 'dashboard:appointments' });
    sockets[0].receive({
      type: 'change',
      topic: 'dashboard:appointments',
      event: 'INSERT',
      table: 'appointments',
    });
    sockets[0].receive({ type: 'change', topic: 'other', event: 'DELETE', table: 'appointments' });
    expect(changes).toEqual(['INSERT']);
    expect(statuses).toEqual(['SUBSCRIBED']);

    sockets[0].close();
    await vi.advanceTimersByTimeAsync(1000);
    expect(sockets).toHaveLength(2);
    sockets[1].open();
    await flush();
    expect(sockets[1].sent[0]).toMatchObject({
      type: 'subscribe',
      topic: 'dashboard:appointments',
    });
    expect(changes).toEqual(['INSERT']);
    // Changes made while the socket was away are read once the channel is joined again.
    sockets[1].receive({ type: 'subscribed', topic: 'dashboard:appointments' });
    expect(changes).toEqual(['INSERT', 'read again']);
    expect(statuses).toEqual(['SUBSCRIBED', 'SUBSCRIBED']);
  });

  it('pings every 25 s and drops a connection that stopped answering', async () => {
    vi.useFakeTimers();
    const { client, sockets } = setup();
    client
      .channel('t')
      .on({ event: 'INSERT', table: 'appointments' }, () => {})
      .subscribe();
    sockets[0].open();
    await flush();
    await vi.advanceTimersByTimeAsync(25_000);
    expect(sockets[0].sent.at(-1)).toEqual({ type: 'ping' });
    sockets[0].receive({ type: 'pong' });
    await vi.advanceTimersByTimeAsync(25_000);
    expect(sockets[0].readyState).toBe(1);
    await vi.advanceTimersByTimeAsync(25_000);
    expect(sockets[0].readyState).toBe(3);
  });

  it('closes the socket when the last channel leaves', async () => {
    vi.useFakeTimers();
    const { client, sockets } = setup();
    const channel = client
      .channel('t')
      .on({ event: '*', table: 'appointments' }, () => {})
      .subscribe();
    sockets[0].open();
    await flush();
    client.removeChannel(channel);
    expect(sockets[0].sent.at(-1)).toEqual({ type: 'unsubscribe', topic: 't' });
    expect(sockets[0].readyState).toBe(3);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(sockets).toHaveLength(1);
  });

  it('stops at the word that the session has ended, and subscribes anew once resumed', async () => {
    vi.useFakeTimers();
    const onSessionEnded = vi.fn();
    const { client, sockets } = setup(onSessionEnded);
    const changes: string[] = [];
    client
      .channel('t')
      .on({ event: '*', table: 'invoices' }, (payload) => changes.push(payload?.event ?? 'read'))
      .subscribe();
    sockets[0].open();
    await flush();
    sockets[0].receive({ type: 'subscribed', topic: 't' });

    const ended = { type: 'error', topic: 't', message: 'This session has ended. Sign in again.' };
    sockets[0].receive(ended);
    sockets[0].receive({ ...ended, topic: null });
    expect(onSessionEnded).toHaveBeenCalledTimes(1);
    const sent = sockets[0].sent.length;
    await vi.advanceTimersByTimeAsync(8_000);
    expect(sockets[0].sent.slice(sent).every((frame) => frame.type === 'ping')).toBe(true);

    // Signed in again: subscribed anew, and the screen reads what it missed.
    client.resume();
    await flush();
    expect(sockets[0].sent.at(-1)).toMatchObject({ type: 'subscribe', topic: 't' });
    sockets[0].receive({ type: 'subscribed', topic: 't' });
    expect(changes).toEqual(['read']);
  });
});
