// Records a page's requests to the backend (tables, procedures, sign-in, functions, storage),
// with when each went out and came back, to count them, find repeats and group them in waves.

const BACKEND = /^\/((rest|auth|functions|storage)\/v1|otp)\/(?!.*\.js$)/;

/** Starts recording `page`'s backend requests; `list()` answers them in the order sent. */
export function recordBackendRequests(page) {
  const started = new Map();
  const done = [];
  page.on('request', (request) => {
    if (!BACKEND.test(new URL(request.url()).pathname)) return;
    started.set(request, {
      method: request.method(),
      url: request.url(),
      body: request.postData() ?? '',
      sentAt: Date.now(),
      answeredAt: null,
    });
  });
  const finish = (request) => {
    const entry = started.get(request);
    if (entry && entry.answeredAt === null) {
      entry.answeredAt = Date.now();
      done.push(entry);
    }
  };
  page.on('requestfinished', finish);
  page.on('requestfailed', finish);
  return {
    list: () => [...started.values()].sort((a, b) => a.sentAt - b.sentAt),
    clear: () => started.clear(),
  };
}

/** A read and its twin are the same method, address and body. */
const keyOf = (entry) => `${entry.method} ${entry.url} ${entry.body}`;

/** The requests that repeat one made before them, as "METHOD path?query". */
export function repeatedRequests(entries) {
  const seen = new Set();
  const repeats = [];
  for (const entry of entries) {
    const key = keyOf(entry);
    if (seen.has(key)) {
      const url = new URL(entry.url);
      repeats.push(`${entry.method} ${url.pathname}${url.search}`);
    }
    seen.add(key);
  }
  return repeats;
}

/**
 * How many waves the requests went out in: a request sent before any request of the current
 * wave was answered cannot have waited for one, and joins it; one sent later opens the next.
 */
export function waveCount(entries) {
  let waves = 0;
  let firstAnswer = -Infinity;
  for (const entry of entries) {
    const answeredAt = entry.answeredAt ?? Infinity;
    if (entry.sentAt >= firstAnswer) {
      waves += 1;
      firstAnswer = answeredAt;
    } else {
      firstAnswer = Math.min(firstAnswer, answeredAt);
    }
  }
  return waves;
}
