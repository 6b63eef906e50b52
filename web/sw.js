// The service worker: keeps this build's files in the browser so the game starts without a network,
// and lets the next build in at the next start. web/pack.py fills in the build's version and files.
//
// Every file but the page is named after its content, so a name means one version's file only. A
// start gets the page from this build's copy at once, without waiting a round trip for the
// network's. The network's page is asked for all the same (navigation preload, at once), and the
// page asks here whether it names the build it is (LATEST) before the game starts; when a newer
// build is served, the page loads again and gets that build's page from the network. The other
// files come from any cache that has them (their names cannot mix versions), else from the network.
'use strict';

const VERSION = '@VERSION@';
const FILES = ['@FILES@'];
const CACHE = 'munch-' + VERSION;
const PREFIX = 'munch-';
// How long the network may take to say which build it serves (a phone that shows signal but
// passes nothing): after that the page plays the copy it has.
const PAGE_TIMEOUT_MS = 4000;
// The address the page asks for the build the network serves; answered here, never by a server.
const LATEST = new URL('latest-build', self.registration.scope).href;
// How long a newer build's page waits for the reload it causes.
const FRESH_MS = 10000;
// The page's own addresses; a navigation to any other (a file opened by its address) asks the network.
const PAGES = [new URL('./', self.registration.scope).pathname, new URL('index.html', self.registration.scope).pathname];

// Per page started from the cached copy (by its client id): the network's answer to its navigation.
const checks = new Map();
// A newer build's page the network sent for a start, kept for the page's reload that follows.
let fresh = null;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // The page must be this build's: a server that moved on meanwhile fails the install, and the
    // next start tries again.
    const page = await fetch('./', { cache: 'no-cache' });
    const text = await page.clone().text();
    if (!page.ok || versionOf(text) !== VERSION) {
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

// The build a page names (web/pack.py writes it into the page), or null.
function versionOf(text) {
  const m = /<meta name="munch-version" content="([0-9a-f]+)">/.exec(text);
  return m ? m[1] : null;
}

function timeout() {
  return new Promise((resolve) => setTimeout(resolve, PAGE_TIMEOUT_MS, null));
}

async function cachedPage() {
  const cache = await caches.open(CACHE);
  return cache.match('./');
}

// The network's page for a navigation: the preloaded one, else fetched now.
function networkPage(event) {
  const network = (async () => (await event.preloadResponse) || fetch(event.request))();
  network.catch(() => {}); // a network that fails after the timeout has nobody to tell
  return network;
}

async function page(event) {
  const isPage = PAGES.includes(new URL(event.request.url).pathname);
  if (isPage && fresh && Date.now() - fresh.at < FRESH_MS) {
    const answer = fresh.answer;
    fresh = null;
    event.waitUntil(event.preloadResponse.catch(() => {})); // that start has its page already
    return answer;
  }
  if (isPage) fresh = null;
  const network = networkPage(event);
  const cached = await cachedPage();
  if (isPage && cached && event.resultingClientId) {
    // Which build the network serves, once it says (null: offline, failing, or too slow).
    const check = Promise.race([network, timeout()]).then(async (answer) => {
      if (!answer || !answer.ok) return null;
      return { version: versionOf(await answer.clone().text()), answer };
    }).catch(() => null);
    checks.set(event.resultingClientId, check);
    // The page asks within moments; an answer nobody asked for is dropped.
    event.waitUntil(check.then(() => new Promise((resolve) => setTimeout(resolve, FRESH_MS)))
      .then(() => checks.delete(event.resultingClientId)));
    return cached;
  }
  // Another address, or no copy yet: the network's answer, as long as it comes in time.
  try {
    const answer = await Promise.race([network, timeout()]);
    if (answer && answer.ok) return answer;
    return cached || answer || network;
  } catch (e) {
    if (cached) return cached;
    throw e;
  }
}

// Answers the page's question: { version } of the build the network serves, null when it cannot
// say. A page this worker did not start from its copy came from the network: it is the latest.
async function latest(event) {
  const reply = (version) => new Response(JSON.stringify({ version }),
    { headers: { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' } });
  const check = checks.get(event.clientId);
  if (!check) return reply(new URL(event.request.url).searchParams.get('page'));
  checks.delete(event.clientId);
  const network = await check;
  if (!network) return reply(null);
  if (network.version && network.version !== VERSION) fresh = { answer: network.answer, at: Date.now() };
  return reply(network.version);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(page(event));
    return;
  }
  const url = new URL(request.url);
  if (url.origin + url.pathname === LATEST) {
    event.respondWith(latest(event));
    return;
  }
  event.respondWith((async () => (await caches.match(request, { ignoreSearch: true })) || fetch(request))());
});
