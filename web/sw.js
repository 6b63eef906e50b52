// The service worker: keeps this build's files in the browser so the game starts without a network,
// and lets the next build in at the next start. web/pack.py fills in the build's version and files.
//
// Every file but the page is named after its content, so a name means one version's file only. The
// page comes from the network when there is one (it names the files of the build being served now)
// and from this build's cache when there is not; the other files come from any cache that has them
// (their names cannot mix versions), else from the network.
'use strict';

const VERSION = '@VERSION@';
const FILES = ['@FILES@'];
const CACHE = 'munch-' + VERSION;
const PREFIX = 'munch-';
// How long the page waits for the network before the cached page is used instead (a phone that
// shows signal but passes nothing).
const PAGE_TIMEOUT_MS = 4000;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // The page must be this build's: a server that moved on meanwhile fails the install, and the
    // next start tries again.
    const page = await fetch('./', { cache: 'no-cache' });
    const text = await page.clone().text();
    if (!page.ok || !text.includes('"' + VERSION + '"')) {
      throw new Error('the page served is not build ' + VERSION);
    }
    // The content-named files may come from the browser's HTTP cache: the page just loaded them.
    await cache.addAll(FILES);
    await cache.put('./', page);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    if (self.registration.navigationPreload) await self.registration.navigationPreload.enable();
    await self.clients.claim();
  })());
});

async function cachedPage() {
  const cache = await caches.open(CACHE);
  return cache.match('./');
}

async function page(event) {
  const network = (async () => {
    const preloaded = await event.preloadResponse;
    return preloaded || fetch(event.request);
  })();
  network.catch(() => {}); // a network that fails after the timeout has nobody to tell
  const timeout = new Promise((resolve) => setTimeout(resolve, PAGE_TIMEOUT_MS, null));
  try {
    const answer = await Promise.race([network, timeout]);
    if (answer && answer.ok) return answer;
    return (await cachedPage()) || answer || network;
  } catch (e) {
    const cached = await cachedPage();
    if (cached) return cached;
    throw e;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(page(event));
    return;
  }
  event.respondWith((async () => (await caches.match(request, { ignoreSearch: true })) || fetch(request))());
});
