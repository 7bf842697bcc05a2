// The offline copy of the game. Every file the page needs is cached at
// install under one versioned name (the build writes the version and the
// list); pages are then served from that cache only, so files of two builds
// never mix. A new build installs beside the old one and takes over once no
// page of the old one is open; it then deletes the old cache.
const CACHE = 'quartet-__QUARTET_VERSION__';
const FILES = __QUARTET_FILES__;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('quartet-') && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page's address may carry options (?autoplay=1): the page is the same file.
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: request.mode === 'navigate' }))
    .then((hit) => hit || fetch(request)));
});
