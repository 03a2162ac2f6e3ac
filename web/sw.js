// The page's service worker: keeps the page's files for use offline, all of
// one version in one cache, and takes a new version when one is served (the
// page offers it, and reloads on the choice).
'use strict';

const VERSION = 'hensai-/*VERSION*/';
const FILES = /*FILES*/;

self.addEventListener('install', (event) => {
  // From the server, not the browser's cache, which may hold another version's page.
  event.waitUntil(caches.open(VERSION).then((cache) => cache.addAll(FILES.map((file) => new Request(file,
    { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== VERSION).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('message', (event) => {
  if (event.data?.type === 'skip-waiting') self.skipWaiting();
});

// The page as kept, whatever its address's plan; what is not kept, from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(VERSION).then((cache) => cache.match(request, { ignoreSearch: true })
    .then((kept) => kept || fetch(request))));
});
