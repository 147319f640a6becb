// The page's service worker: it keeps a copy of every file of the page, so that the page opens
// and plays with no network once it has been loaded. The network comes first (a page served anew
// is seen at once); the copy answers when the network cannot. build.mjs fills in the files.
const CACHE = 'tarvok-page';
const FILES = []; // filled in by build.mjs

self.addEventListener('install', (event) => {
    event.waitUntil(
        caches
            .open(CACHE)
            .then((cache) => cache.addAll(FILES))
            .then(() => self.skipWaiting()),
    );
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith(
        fetch(request)
            .then((response) => {
                if (response.ok) {
                    const copy = response.clone();
                    caches.open(CACHE).then((cache) => cache.put(request, copy));
                }
                return response;
            })
            .catch(() =>
                caches.match(request, { ignoreSearch: true }).then((copy) => copy ?? Response.error()),
            ),
    );
});
