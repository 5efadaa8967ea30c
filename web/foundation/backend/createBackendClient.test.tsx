import { fireEvent } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { createBackendClient } from './createBackendClient';

describe('createBackendClient', () => {
  it('shares an identical read just answered, but not across a press or a key of the user', async () => {
    let sent = 0;
    const client = createBackendClient({
      settings: { url: 'http://backend.test', anonKey: 'anon' },
      sessionStore: { getItem: () => null, setItem: () => undefined, removeItem: () => undefined },
      connectSocket: () => {
        throw new Error('no socket here');
      },
      fetch: async () => {
        sent += 1;
        return new Response(JSON.stringify([{ id: String(sent) }]), {
          status: 200,
          headers: { 'Content-Type': 'application/json' },
        });
      },
    });
    const read = () => client.from<{ id: string }>('staff').select('id');
    expect((await read()).data).toEqual([{ id: '1' }]);
    expect((await read()).data).toEqual([{ id: '1' }]);
    expect(sent).toBe(1);
    fireEvent.pointerDown(document.body);
    expect((await read()).data).toEqual([{ id: '2' }]);
    fireEvent.keyDown(document.body, { key: 'Enter' });
    expect((await read()).data).toEqual([{ id: '3' }]);
    expect(sent).toBe(3);
  });
});
