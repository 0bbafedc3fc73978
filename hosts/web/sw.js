// The page's own store, so that a page once seen opens with no network and
// can be installed. Every file of one build goes into a store named for
// that build (the build writes its version below, a digest of the files);
// a new build's worker fills its own store whole before it takes over, then
// drops the old ones, so a page never mixes the files of two builds.

const kVersion = '@GULPO_PAGE_VERSION@';
const kStore = `gulpo-${kVersion}`;
const kFiles = [@GULPO_PAGE_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const store = await caches.open(kStore);
    // Past the HTTP cache's copy, which may be the old build's.
    await store.addAll(kFiles.map((name) => new Request(name, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('gulpo-') && name !== kStore) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The store first (the files of one build never change), the network for
// anything it lacks. The page is asked for with a query now and then
// ("?test"), which names the same file.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const store = await caches.open(kStore);
    const navigating = request.mode === 'navigate';
    const kept = await store.match(navigating ? 'index.html' : request, { ignoreSearch: navigating });
    return kept ?? fetch(request);
  })());
});
