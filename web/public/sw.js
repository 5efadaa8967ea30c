// Keeps fresh copies of the client's own files so that a loaded client opens without a
// network. Backend answers are never stored: they live on the same origin under these paths.
const CACHE_NAME = 'veltrano-v2';
const BACKEND_PATHS = ['/rest/', '/auth/', '/storage/', '/functions/', '/realtime/', '/otp/'];

function handlesRequest(request) {
  if (request.method !== 'GET') return false;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return false;
  return !BACKEND_PATHS.some((prefix) => url.pathname.startsWith(prefix));
}

self.addEventListener('install', () => {
  self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(names.filter((name) => name !== CACHE_NAME).map((name) => caches.delete(name))),
      )
      .then(() => self.clients.claim()),
  );
});

async function keepCopy(request, answer) {
  try {
    const cache = await caches.open(CACHE_NAME);
    await cache.put(request, answer);
  } catch (failure) {
    console.warn('A copy could not be cached:', request.url, failure);
  }
}

async function networkFirst(event) {
  const { request } = event;
  let answer;
  try {
    answer = await fetch(request);
  } catch (failure) {
    const cache = await caches.open(CACHE_NAME);
    const cached = await cache.match(request);
    if (cached) return cached;
    throw failure;
  }
  if (answer.status === 200 && answer.type === 'basic') {
    event.waitUntil(keepCopy(request, answer.clone()));
  }
  return answer;
}

self.addEventListener('fetch', (event) => {
  if (!handlesRequest(event.request)) return;
  event.respondWith(networkFirst(event));
});
