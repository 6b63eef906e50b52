// Time to the first frame of the browser page in headless Chromium. Over 127.0.0.1 as it is: five
// loads, each in a new profile. Over a slow mobile link (Chromium's network emulation: 1.6 Mbit/s
// down, 0.75 up, 150 ms latency): three players, each with a first visit in a new profile and a
// second one after it; once from 127.0.0.1 (a secure origin, as an HTTPS host: brotli and the
// service worker) and once by another name (plain HTTP, as ./run --web --lan: gzip and the
// browser's HTTP cache only). Prints each time, the medians and the bytes the server sent.
// Used by bench/web.sh.
import { Browser, servePage } from '../tests/web/support.mjs';
import { firstFrame } from './web_load.mjs';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const list = (xs) => xs.map((t) => t.toFixed(0)).join(', ');
const slow = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 };
const plainHttp = ['--host-resolver-rules=MAP munch.test 127.0.0.1'];

async function openSlow(browser) {
  const page = await browser.open({ watch: false });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', slow);
  return page;
}

async function players(server, url, args) {
  const sent = () => server.answers.reduce((n, a) => n + a.bytes, 0);
  const r = { first: [], second: [], firstBytes: [], secondBytes: [] };
  for (let i = 0; i < 3; i++) {
    const browser = new Browser({ args });
    try {
      server.answers.length = 0;
      let page = await openSlow(browser);
      r.first.push(await firstFrame(page, url));
      await page.waitForFunction(() => window.munch.worker === 'ready' || window.munch.worker === 'none', null,
        { timeout: 60000 });
      await page.waitForTimeout(500);
      r.firstBytes.push(sent());
      await browser.close();
      server.answers.length = 0;
      page = await openSlow(browser);
      r.second.push(await firstFrame(page, url));
      r.secondBytes.push(sent());
    } finally {
      await browser.dispose();
    }
  }
  return r;
}

function report(what, r) {
  for (const visit of ['first', 'second']) {
    const aim = visit === 'first' ? 5000 : 500;
    console.log(`web page at 1.6 Mbit/s, 150 ms, ${what}: ${visit} visit ${median(r[visit]).toFixed(0)} ms to the ` +
      `first frame (aim <= ${aim}; ${list(r[visit])} ms), ${median(r[visit + 'Bytes'])} bytes sent`);
  }
}

const server = await servePage();
const local = [];
let secure, plain;
try {
  for (let i = 0; i < 5; i++) {
    const browser = new Browser();
    try {
      local.push(await firstFrame(await browser.open({ watch: false }), server.url));
    } finally {
      await browser.dispose();
    }
  }
  secure = await players(server, server.url, []);
  plain = await players(server, server.url.replace('127.0.0.1', 'munch.test'), plainHttp);
} finally {
  await server.stop();
}
console.log(`web page: first frame ${median(local).toFixed(0)} ms in headless Chromium over 127.0.0.1 ` +
  `(aim <= 1000; loads: ${list(local)} ms)`);
report('secure origin', secure);
report('plain HTTP', plain);
