import type { FetchLike } from './http';

export interface SharedReadsOptions {
  /** How long a good answer is handed to an identical read made after it; 0 keeps none. */
  keepMs: number;
  /** POSTs that only read (procedures known to change nothing): they end no sharing. */
  onlyReads?: (url: string) => boolean;
  now?: () => number;
}

export interface SharedReads {
  fetch: FetchLike;
  /** Something may have changed on the server: no read made from now on is answered early. */
  forget(): void;
}

interface Entry {
  answer: Promise<Response>;
  /** Set once a good answer came: kept for identical reads until then. */
  keptUntil: number | null;
  /** Callers still waiting for the answer; when the last one gives up, the read is cancelled. */
  waiting: number;
  cancel: AbortController;
}

/** Enough for every read of a screen's opening; the oldest go first beyond it. */
const MOST_KEPT = 200;

/**
 * Shares identical reads: a GET made while the same one is on its way, or shortly after it
 * was answered well, gets that answer instead of going out again, as when several parts of
 * a page ask for the same rows as it opens. Any other request may change what reads answer,
 * so once it has been answered no read is shared with one made before it; a change
 * notification (`forget`) does the same.
 */
export function shareReads(fetchImpl: FetchLike, options: SharedReadsOptions): SharedReads {
  const now = options.now ?? Date.now;
  const entries = new Map<string, Entry>();

  const forget = () => entries.clear();

  const fetchShared: FetchLike = async (input, init) => {
    const method = (init.method ?? 'GET').toUpperCase();
    if (method !== 'GET' && method !== 'HEAD') {
      if (options.onlyReads?.(input)) return fetchImpl(input, init);
      try {
        return await fetchImpl(input, init);
      } finally {
        forget();
      }
    }
    // Old answers go at once: a kept answer holds its whole body.
    const time = now();
    entries.forEach((kept, key) => {
      if (kept.keptUntil !== null && kept.keptUntil <= time) entries.delete(key);
    });
    const key = readKey(method, input, init);
    const entry = entries.get(key) ?? start(key, input, init);
    return answerFor(entry, init.signal ?? null);
  };

  function start(key: string, input: string, init: RequestInit): Entry {
    const cancel = new AbortController();
    const entry: Entry = {
      answer: fetchImpl(input, { ...init, signal: cancel.signal }),
      keptUntil: null,
      waiting: 0,
      cancel,
    };
    entries.set(key, entry);
    while (entries.size > MOST_KEPT) entries.delete(entries.keys().next().value!);
    entry.answer.then(
      (response) => {
        if (entries.get(key) !== entry) return;
        if (response.ok && options.keepMs > 0) entry.keptUntil = now() + options.keepMs;
        else entries.delete(key);
      },
      () => {
        if (entries.get(key) === entry) entries.delete(key);
      },
    );
    return entry;
  }

  async function answerFor(entry: Entry, signal: AbortSignal | null): Promise<Response> {
    if (signal?.aborted) throw abortError(signal);
    entry.waiting += 1;
    let leave: (() => void) | null = null;
    const givenUp = new Promise<never>((_, reject) => {
      if (!signal) return;
      leave = () => {
        entry.waiting -= 1;
        // Nobody wants the answer any more: the server may stop the read.
        if (entry.waiting === 0 && entry.keptUntil === null) {
          entries.forEach((value, key) => value === entry && entries.delete(key));
          entry.cancel.abort();
        }
        reject(abortError(signal));
      };
      signal.addEventListener('abort', leave, { once: true });
    });
    try {
      const response = await Promise.race([entry.answer, givenUp]);
      entry.waiting -= 1;
      // Each caller reads a body of its own.
      return response.clone();
    } finally {
      if (leave) signal?.removeEventListener('abort', leave);
    }
  }

  return { fetch: fetchShared, forget };
}

function readKey(method: string, input: string, init: RequestInit): string {
  const headers = Object.entries((init.headers ?? {}) as Record<string, string>)
    .map(([name, value]) => `${name.toLowerCase()}:${value}`)
    .sort();
  return JSON.stringify([method, input, headers]);
}

function abortError(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The request was cancelled.', 'AbortError');
}
