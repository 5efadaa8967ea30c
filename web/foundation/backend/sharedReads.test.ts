import { describe, expect, it } from 'vitest';
import type { FetchLike } from './http';
import { shareReads } from './sharedReads';

/** A server whose answers the test releases one by one; each answer says which call it was. */
function slowServer(status = 200) {
  const calls: { url: string; init: RequestInit; answer(): void }[] = [];
  const fetch: FetchLike = (url, init) =>
    new Promise((resolve, reject) => {
      const number = calls.length + 1;
      const call = {
        url,
        init,
        answer: () => resolve(new Response(JSON.stringify({ call: number }), { status })),
      };
      init.signal?.addEventListener('abort', () => reject(new DOMException('gone', 'AbortError')));
      calls.push(call);
    });
  return { calls, fetch };
}

const GET = (token = 't1'): RequestInit => ({
  method: 'GET',
  headers: { apikey: 'anon', Authorization: `Bearer ${token}` },
});
const ROWS = 'http://backend.test/rest/v1/staff?select=id';
const body = async (response: Promise<Response>) => (await (await response).json()).call;

describe('shareReads', () => {
  it('sends identical reads on their way together once, each caller reading its own body', async () => {
    const server = slowServer();
    const shared = shareReads(server.fetch, { keepMs: 0 });
    const first = shared.fetch(ROWS, GET());
    const second = shared.fetch(ROWS, GET());
    const otherToken = shared.fetch(ROWS, GET('t2'));
    expect(server.calls).toHaveLength(2);
    server.calls.forEach((call) => call.answer());
    expect([await body(first), await body(second), await body(otherToken)]).toEqual([1, 1, 2]);
  });

  it.each([
    ['a moment later', () => undefined, 1],
    ['once the answer is too old', (clock: { time: number }) => void (clock.time += 1001), 2],
    ['after a write was answered', 'write', 3],
    ['after a procedure that only reads', 'read procedure', 1],
    ['after a change was announced', 'forget', 2],
  ] as const)('an identical read %s is answered by call %i', async (_case, between, expected) => {
    const clock = { time: 0 };
    const server = slowServer();
    const shared = shareReads(server.fetch, {
      keepMs: 1000,
      now: () => clock.time,
      onlyReads: (url) => url.endsWith('/rpc/clinic_role'),
    });
    const first = shared.fetch(ROWS, GET());
    server.calls[0].answer();
    await first;
    if (between === 'write' || between === 'read procedure') {
      const url = `http://backend.test/rest/v1/${between === 'write' ? 'staff' : 'rpc/clinic_role'}`;
      const write = shared.fetch(url, { method: between === 'write' ? 'PATCH' : 'POST' });
      server.calls[1].answer();
      await write;
    } else if (between === 'forget') {
      shared.forget();
    } else {
      between(clock);
    }
    const again = shared.fetch(ROWS, GET());
    server.calls.at(-1)!.answer();
    expect(await body(again)).toBe(expected);
    if (between === 'read procedure') expect(server.calls).toHaveLength(2);
  });

  it('keeps no failed answer for the next read', async () => {
    const server = slowServer(500);
    const shared = shareReads(server.fetch, { keepMs: 1000, now: () => 0 });
    const first = shared.fetch(ROWS, GET());
    server.calls[0].answer();
    expect((await first).status).toBe(500);
    void shared.fetch(ROWS, GET());
    expect(server.calls).toHaveLength(2);
  });

  it('cancels the read only when every caller has given up on it', async () => {
    const server = slowServer();
    const shared = shareReads(server.fetch, { keepMs: 0 });
    const [one, two] = [new AbortController(), new AbortController()];
    const first = shared.fetch(ROWS, { ...GET(), signal: one.signal });
    const second = shared.fetch(ROWS, { ...GET(), signal: two.signal });
    one.abort();
    await expect(first).rejects.toBeDefined();
    expect(server.calls[0].init.signal?.aborted).toBe(false);
    two.abort();
    await expect(second).rejects.toBeDefined();
    expect(server.calls[0].init.signal?.aborted).toBe(true);
    // A later identical read is not handed the cancelled one.
    void shared.fetch(ROWS, GET());
    expect(server.calls).toHaveLength(2);
  });
});
