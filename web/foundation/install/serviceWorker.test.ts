import { beforeEach, describe, expect, it, vi } from 'vitest';
import source from '../../public/sw.js?raw';

const ORIGIN = 'https://app.veltrano.test';

interface FakeAnswer {
  status: number;
  type: string;
  clone(): FakeAnswer;
}
type Handler = (event: unknown) => void;

function answer(status: number, type = 'basic'): FakeAnswer {
  const made: FakeAnswer = { status, type, clone: () => ({ ...made, clone: made.clone }) };
  return made;
}

/** Runs the worker script against a fake worker scope, cache storage and network. */
function loadWorker(network: (url: string) => Promise<FakeAnswer>) {
  const handlers = new Map<string, Handler>();
  const stored = new Map<string, Map<string, FakeAnswer>>();
  const cacheFor = (name: string) => {
    if (!stored.has(name)) stored.set(name, new Map());
    const entries = stored.get(name)!;
    return {
      put: async (request: { url: string }, value: FakeAnswer) =>
        void entries.set(request.url, value),
      match: async (request: { url: string }) => entries.get(request.url),
    };
  };
  const caches = {
    open: async (name: string) => cacheFor(name),
    keys: async () => [...stored.keys()],
    delete: async (name: string) => stored.delete(name),
  };
  const self = {
    location: { origin: ORIGIN },
    addEventListener: (type: string, handler: Handler) => handlers.set(type, handler),
    skipWaiting: vi.fn(),
    clients: { claim: vi.fn(async () => {}) },
  };
  const fetch = vi.fn((request: { url: string }) => network(request.url));
  new Function('self', 'caches', 'fetch', source)(self, caches, fetch);

  /** Dispatches a fetch; answers what the page gets, or "browser" when the worker stays out. */
  const request = async (url: string, method = 'GET') => {
    let responded: Promise<FakeAnswer> | null = null;
    const background: Promise<unknown>[] = [];
    handlers.get('fetch')!({
      request: { url, method },
      respondWith: (value: Promise<FakeAnswer>) => (responded = value),
      waitUntil: (work: Promise<unknown>) => background.push(work),
    });
    if (!responded) return 'browser' as const;
    const result = await (responded as Promise<FakeAnswer>).catch((failure: Error) => failure);
    await Promise.all(background);
    return result;
  };
  return {
    handlers,
    stored,
    self,
    fetch,
    request,
    cache: (name = 'veltrano-v2') => stored.get(name),
  };
}

describe('the service worker', () => {
  let online: boolean;
  const network = (url: string) =>
    online
      ? Promise.resolve(url.endsWith('/broken.js') ? answer(500) : answer(200))
      : Promise.reject(new TypeError('Failed to fetch'));

  beforeEach(() => {
    online = true;
  });

  it.each([
    ['a backend table', `${ORIGIN}/rest/v1/patients?select=*`, 'GET'],
    ['sign-in', `${ORIGIN}/auth/v1/user`, 'GET'],
    ['a stored file', `${ORIGIN}/storage/v1/object/public/xrays/a.png`, 'GET'],
    ['a function', `${ORIGIN}/functions/v1/send-signup-otp`, 'GET'],
    ['change notifications', `${ORIGIN}/realtime/v1/websocket`, 'GET'],
    ['the code widget', `${ORIGIN}/otp/otp-provider.js`, 'GET'],
    ['the font service', 'https://fonts.googleapis.com/css2?family=Inter', 'GET'],
    ['a hosted backend elsewhere', 'https://api.veltrano.test/rest/v1/patients', 'GET'],
    ['a write to the own origin', `${ORIGIN}/assets/index.js`, 'POST'],
  ])('leaves %s to the browser and stores nothing', async (_name, url, method) => {
    const worker = loadWorker(network);
    expect(await worker.request(url, method)).toBe('browser');
    expect(worker.fetch).not.toHaveBeenCalled();
    expect(worker.stored.size).toBe(0);
  });

  it.each([
    ['the entry page', `${ORIGIN}/`],
    ['a page address', `${ORIGIN}/patients/42`],
    ['the script bundle', `${ORIGIN}/assets/index-abc.js`],
    ['the manifest', `${ORIGIN}/manifest.json`],
  ])('serves %s from the network, keeps a copy and answers it offline', async (_name, url) => {
    const worker = loadWorker(network);
    const fresh = await worker.request(url);
    expect(fresh).toMatchObject({ status: 200 });
    expect(worker.cache()?.has(url)).toBe(true);
    online = false;
    expect(await worker.request(url)).toMatchObject({ status: 200 });
  });

  it('hands a server error back as it came and keeps the older copy', async () => {
    const url = `${ORIGIN}/assets/broken.js`;
    const worker = loadWorker(network);
    const older = answer(200);
    worker.stored.set('veltrano-v2', new Map([[url, older]]));
    expect(await worker.request(url)).toMatchObject({ status: 500 });
    expect(worker.cache()?.get(url)).toBe(older);
  });

  it('fails offline like the network for an address never fetched', async () => {
    const worker = loadWorker(network);
    online = false;
    expect(await worker.request(`${ORIGIN}/never-seen`)).toBeInstanceOf(TypeError);
  });

  it('does not store answers of another origin that reach it opaque', async () => {
    const worker = loadWorker(() => Promise.resolve(answer(200, 'opaqueredirect')));
    await worker.request(`${ORIGIN}/assets/logo.png`);
    expect(worker.cache()?.size ?? 0).toBe(0);
  });

  it('drops caches of other names on activation and takes the open pages', async () => {
    const worker = loadWorker(network);
    worker.stored.set('veltrano-v1', new Map());
    worker.stored.set('veltrano-v2', new Map());
    let done: Promise<unknown> = Promise.resolve();
    worker.handlers.get('activate')!({ waitUntil: (work: Promise<unknown>) => (done = work) });
    await done;
    expect([...worker.stored.keys()]).toEqual(['veltrano-v2']);
    expect(worker.self.clients.claim).toHaveBeenCalled();
  });
});
