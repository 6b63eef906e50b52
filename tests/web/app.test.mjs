// The browser build as an app a player keeps on a phone: what the server sends and how it may be
// kept, installing, starting offline, taking a new build, keeping saves when the page is put away
// or closed, and the screen's safe area. Served on 127.0.0.1, which browsers treat as a secure
// origin (as an HTTPS host), so the service worker and installing work as they would there.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import zlib from 'node:zlib';

import { Browser, dataStored, fed, frames, loadGame, pageDir, root, servePage, summary, touch } from './support.mjs';

const hashed = /\.[0-9a-f]{10}\.[a-z]+$/;
const pageFiles = fs.readdirSync(pageDir);
const fileNamed = (re) => pageFiles.find((f) => re.test(f));

let server;
before(async () => { server = await servePage(); });
after(async () => { if (server) await server.stop(); });

// One plain HTTP request, nothing decoded: { status, headers, body }.
function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, identity: (b) => b };

test('the server sends each file in the encoding the browser accepts, kept for good only when content-named',
  { timeout: 30000 }, async () => {
    const wasm = fileNamed(/^munch\.[0-9a-f]{10}\.wasm$/);
    const manifest = fileNamed(/^manifest\.[0-9a-f]{10}\.webmanifest$/);
    assert.ok(wasm && manifest, `content-named files missing in ${pageDir}: ${pageFiles.join(' ')}`);
    const cases = [
      // path, Accept-Encoding, encoding sent, cache rule, type
      [wasm, 'gzip, deflate, br', 'br', 'immutable', 'application/wasm'],
      [wasm, 'gzip', 'gzip', 'immutable', 'application/wasm'],
      [wasm, 'br;q=0, gzip;q=0.5', 'gzip', 'immutable', 'application/wasm'],
      [wasm, '', 'identity', 'immutable', 'application/wasm'],
      [wasm, 'identity', 'identity', 'immutable', 'application/wasm'],
      [manifest, 'br', 'br', 'immutable', 'application/manifest+json'],
      ['', 'gzip, br', 'br', 'no-cache', 'text/html'],
      ['index.html', 'gzip', 'gzip', 'no-cache', 'text/html'],
      ['sw.js', 'br', 'br', 'no-cache', 'text/javascript'],
    ];
    for (const [file, accept, encoding, cache, type] of cases) {
      const what = `/${file} with "${accept}"`;
      const res = await get(server.url + file, accept ? { 'accept-encoding': accept } : {});
      assert.equal(res.status, 200, what);
      assert.equal(res.headers['content-encoding'] || 'identity', encoding, what);
      assert.match(res.headers['cache-control'], new RegExp(cache), what);
      assert.ok(res.headers['content-type'].startsWith(type), `${what}: ${res.headers['content-type']}`);
      assert.match(res.headers.vary, /Accept-Encoding/, what);
      const original = fs.readFileSync(path.join(pageDir, file || 'index.html'));
      assert.ok(decode[encoding](res.body).equals(original), `${what}: the body is not the file`);
      if (encoding !== 'identity') assert.ok(res.body.length < original.length, `${what}: not smaller`);
    }
    // The page again, unchanged: "304 Not Modified" and no body.
    const page = await get(server.url, { 'accept-encoding': 'br' });
    const again = await get(server.url, { 'accept-encoding': 'br', 'if-none-match': page.headers.etag });
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);
    for (const bad of ['missing.js', '../../etc/passwd', '%2e%2e/%2e%2e/etc/passwd']) {
      assert.equal((await get(server.url + bad)).status, 404, bad);
    }
  });

test('Chromium finds the page installable, the icons load at their sizes, and the page keeps the screen to itself',
  { timeout: 60000 }, async () => {
    const browser = new Browser();
    try {
      const page = await browser.open({ watch: false });
      await loadGame(page, server.url);
      await page.waitForFunction(() => window.munch.worker === 'ready', null, { timeout: 20000 });
      const cdp = await page.context().newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);

      const manifest = await page.evaluate(async () => {
        const link = document.querySelector('link[rel="manifest"]');
        return (await fetch(link.href)).json();
      });
      assert.equal(manifest.name, 'Munch');
      assert.ok(manifest.short_name && manifest.short_name.length <= 12, 'a short name for the home screen');
      assert.equal(manifest.display, 'standalone');
      assert.equal(manifest.orientation, 'portrait');
      const colours = await page.evaluate(() => ({
        theme: document.querySelector('meta[name="theme-color"]').content,
        background: getComputedStyle(document.body).backgroundColor,
      }));
      assert.equal(manifest.theme_color, colours.theme);
      assert.equal(colours.background, 'rgb(32, 35, 43)');
      assert.equal(manifest.background_color, '#20232b');
      const icons = await page.evaluate(async (list) => Promise.all(list.map(async (icon) => {
        const img = new Image();
        img.src = icon.src;
        await img.decode();
        // The middle of each icon is the apple, not the background.
        const c = document.createElement('canvas');
        c.width = img.naturalWidth;
        c.height = img.naturalHeight;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        const [r, gr, b] = g.getImageData(c.width * 0.45, c.height / 2, 1, 1).data;
        return { ...icon, size: `${img.naturalWidth}x${img.naturalHeight}`, middle: [r, gr, b] };
      })), manifest.icons);
      for (const icon of icons) {
        assert.equal(icon.size, icon.sizes, `${icon.src} is drawn at ${icon.size}`);
        assert.ok(icon.middle[0] > 150 && icon.middle[1] < 90, `${icon.src}: no red apple in the middle`);
      }
      const sizes = (purpose) => icons.filter((i) => i.purpose === purpose).map((i) => i.sizes).sort();
      assert.deepEqual(sizes('any'), ['192x192', '512x512']);
      assert.deepEqual(sizes('maskable'), ['512x512']);

      // No zoom, scrolling, bounce, selection or long-press menu; the canvas under every edge.
      const screen = await page.evaluate(() => {
        const c = document.getElementById('game');
        const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
        c.dispatchEvent(menu);
        const css = (el) => getComputedStyle(el);
        return {
          viewport: document.querySelector('meta[name="viewport"]').content,
          touch: [css(c).touchAction, css(document.documentElement).touchAction],
          overscroll: [css(document.documentElement).overscrollBehaviorY, css(document.body).overscrollBehaviorY],
          select: css(c).userSelect,
          menuRefused: menu.defaultPrevented,
          box: JSON.stringify(c.getBoundingClientRect()),
          scroll: [document.documentElement.scrollHeight <= innerHeight, document.documentElement.scrollWidth <= innerWidth],
        };
      });
      assert.match(screen.viewport, /user-scalable=no/);
      assert.match(screen.viewport, /viewport-fit=cover/);
      assert.deepEqual(screen.touch, ['none', 'none']);
      assert.deepEqual(screen.overscroll, ['none', 'none']);
      assert.equal(screen.select, 'none');
      assert.ok(screen.menuRefused, 'a long press would open the context menu');
      assert.deepEqual(JSON.parse(screen.box), JSON.parse(await page.evaluate(() =>
        JSON.stringify(new DOMRect(0, 0, innerWidth, innerHeight)))));
      assert.deepEqual(screen.scroll, [true, true], 'the page scrolls');
      // The page asked the browser to keep its storage (headless Chromium answers; a phone's may
      // grant it only to an installed app).
      await page.waitForFunction(() => window.munch.persisted !== null, null, { timeout: 5000 });
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.dispose();
    }
  });

// Packs the build again with one of the page's sources changed (by default the page script, which is
// written into the page: a new version; null: none).
function packAnotherBuild(dir, changed = 'page.js') {
  const source = path.join(dir, 'source');
  fs.mkdirSync(source);
  for (const f of ['index.html', 'sw.js', 'page.js', 'warm.js']) fs.copyFileSync(path.join(root, 'web', f), path.join(source, f));
  if (changed) {
    fs.appendFileSync(path.join(source, changed), changed.endsWith('.html') ? '\n<!-- Another build. -->\n' : '\n// Another build.\n');
  }
  const out = path.join(dir, 'page');
  execFileSync('python3', [path.join(root, 'web/pack.py'), '--source', source,
    '--built', path.join(pageDir, '../raw'), '--out', out], { stdio: 'pipe' });
  const version = /name="munch-version" content="([0-9a-f]+)"/.exec(fs.readFileSync(path.join(out, 'index.html'), 'utf8'))[1];
  return { out, version };
}

// A later start plays the kept page while the network names its version: a build that changed only
// the page or the worker (neither named after its content) must name another.
test('a build whose page or worker alone changed is another version', { timeout: 90000 }, () => {
  const versions = {};
  for (const changed of [null, 'index.html', 'sw.js']) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'munch-pack-'));
    try {
      versions[changed] = packAnotherBuild(dir, changed).version;
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
  assert.notEqual(versions['index.html'], versions[null], 'the page changed, the version did not');
  assert.notEqual(versions['sw.js'], versions[null], 'the worker changed, the version did not');
});

// The page's script is written into the page (no file of it to wait for); text in it that would end
// or confuse the script tag there stops the packing with a clear error instead of a broken page.
test('the page\'s script is in the page, and one that would break out of its tag is refused', () => {
  assert.ok(!pageFiles.some((f) => /^page\./.test(f)), 'the page script was packed as a file');
  const page = fs.readFileSync(path.join(pageDir, 'index.html'), 'utf8');
  assert.ok(page.includes(fs.readFileSync(path.join(root, 'web/page.js'), 'utf8')));
  assert.ok(!page.includes('src="page.js"'));
  for (const text of ['var end = "</script>";', "var end = '</SCRIPT ';", '// <!-- a note']) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'munch-pack-'));
    try {
      const source = path.join(dir, 'source');
      fs.mkdirSync(source);
      for (const f of ['index.html', 'sw.js', 'page.js', 'warm.js']) fs.copyFileSync(path.join(root, 'web', f), path.join(source, f));
      fs.appendFileSync(path.join(source, 'page.js'), text + '\n');
      assert.throws(() => execFileSync('python3', [path.join(root, 'web/pack.py'), '--source', source,
        '--built', path.join(pageDir, '../raw'), '--out', path.join(dir, 'page')], { stdio: 'pipe' }),
      (e) => /page\.js holds text that would end or confuse/.test(e.stderr.toString()), text);
      assert.ok(!fs.existsSync(path.join(dir, 'page')), text);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
});

const sent = (answers) => answers.reduce((n, a) => n + a.bytes, 0);
const workerReady = (page, version) => page.waitForFunction(async (v) => {
  const keys = await caches.keys();
  return navigator.serviceWorker.controller && keys.length === 1 && keys[0] === 'munch-' + v;
}, version, { timeout: 30000, polling: 200 });

test('a first visit sends at most 700 KB and a second only the page; offline it starts and plays; ' +
  'a new build takes over at the next start with the progress kept', { timeout: 240000 }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'munch-app-'));
  const v1 = await servePage();
  let v2 = null;
  const browser = new Browser();
  try {
    const first = await browser.open({ watch: false });
    await loadGame(first, v1.url);
    const version1 = await first.evaluate(() => window.munch.version);
    await workerReady(first, version1);
    // Everything the first visit asked for, the service worker's copies included.
    const firstBytes = sent(v1.answers);
    assert.ok(firstBytes <= 700 * 1000, `the first visit sent ${firstBytes} bytes`);
    t.diagnostic(`first visit: ${firstBytes} bytes in ${v1.answers.length} answers`);
    const hashedAnswers = v1.answers.filter((a) => hashed.test(a.path));
    assert.ok(hashedAnswers.every((a) => a.encoding === 'br' || a.path.endsWith('.png')),
      `sent uncompressed: ${hashedAnswers.filter((a) => a.encoding !== 'br').map((a) => a.path)}`);
    await touch(first, 'start');
    await browser.close();

    // Second visit: only the page is asked after (and is the same); everything else is kept.
    v1.answers.length = 0;
    const second = await browser.open({ watch: false });
    await loadGame(second, v1.url);
    await frames(second, 10);
    const asked = v1.answers.map((a) => `${a.path} ${a.status}`);
    assert.deepEqual(asked, ['/ 304'], 'the second visit asked for more than the page');
    await browser.close();

    // Flight mode: no server, no network.
    await v1.stop();
    const offline = await browser.open({ watch: false });
    await offline.context().setOffline(true);
    await loadGame(offline, v1.url);
    assert.equal(await offline.evaluate(() => window.munch.version), version1);
    await touch(offline, 'start');
    const weight = (await summary(offline)).weight;
    for (let i = 0; i < 12; i++) await touch(offline, 'tap');
    // The weight comes with the bite the taps hurry, some frames later on a busy machine.
    await offline.waitForFunction((before) => window.munch.summary().weight > before, weight, { timeout: 10000 })
      .catch(() => assert.fail('offline taps fed nothing'));
    await touch(offline, 'sell');
    await offline.evaluate(() => Module._munch_pause(1));
    await dataStored(offline);
    const kept = await summary(offline);
    assert.ok(kept.money > 0, 'the offline sale brought nothing');
    await browser.close();

    // A new build on the same address; the old build's files are gone from the server.
    const another = packAnotherBuild(dir);
    assert.notEqual(another.version, version1);
    v2 = await servePage({ dir: another.out, port: v1.port });
    // The start takes the kept page of the old build, which hears of the new one and loads again
    // before its game starts.
    const updated = await browser.open({ watch: false });
    await loadGame(updated, v2.url);
    assert.equal(await updated.evaluate(() => window.munch.version), another.version, 'the old build started');
    assert.equal(await updated.evaluate(() => performance.getEntriesByType('navigation')[0].type), 'reload');
    const after = await summary(updated);
    assert.equal(after.upgrades.Income.level, kept.upgrades.Income.level);
    assert.ok(after.money >= kept.money, `money after the update: ${after.money}, saved ${kept.money}`);
    assert.deepEqual(v2.answers.filter((a) => a.status !== 200 && a.status !== 304), [], 'asked for files of two builds');
    await workerReady(updated, another.version);
    await browser.close();

    // And the new build is the one kept for offline starts.
    await v2.stop();
    const offlineAgain = await browser.open({ watch: false });
    await offlineAgain.context().setOffline(true);
    await loadGame(offlineAgain, v2.url);
    assert.equal(await offlineAgain.evaluate(() => window.munch.version), another.version);
    assert.ok((await summary(offlineAgain)).money >= kept.money);
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.dispose();
    await v1.stop();
    if (v2) await v2.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A stand-in for a slow network in front of a server: it passes every request on, except that
// while `hold` is set it keeps the answers for the page (the address '/') until `release()`.
function holdingProxy(target) {
  const held = [];
  const proxy = { hold: false, held, url: null };
  const server = http.createServer((req, res) => {
    const pass = () => {
      const out = http.request({ host: '127.0.0.1', port: target.port, path: req.url, method: req.method,
        headers: req.headers }, (answer) => {
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
      });
      out.on('error', () => res.destroy());
      req.pipe(out);
    };
    if (proxy.hold && req.url.split('?')[0] === '/') held.push(pass);
    else pass();
  });
  proxy.release = () => { proxy.hold = false; held.splice(0).forEach((pass) => pass()); };
  proxy.stop = () => new Promise((done) => { proxy.release(); server.closeAllConnections(); server.close(done); });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    proxy.url = `http://127.0.0.1:${server.address().port}/`;
    resolve(proxy);
  }));
}

test('a later start loads the kept page and files without waiting on the network, and the game starts ' +
  'once the network has named the build, or after a few seconds of silence', { timeout: 120000 }, async () => {
  const proxy = await holdingProxy(server);
  const browser = new Browser();
  try {
    let page = await browser.open({ watch: false });
    await loadGame(page, proxy.url);
    const version = await page.evaluate(() => window.munch.version);
    await workerReady(page, version);
    await browser.close();

    // The network's page is held: the kept page and the game's files are in, the game waits.
    proxy.hold = true;
    page = await browser.open({ watch: false });
    await page.goto(proxy.url);
    await page.waitForFunction(() => performance.getEntriesByName('munch:files').length > 0, null, { timeout: 20000 });
    await page.waitForTimeout(300);
    assert.equal(proxy.held.length, 1, 'the network was not asked for the page');
    assert.deepEqual(await page.evaluate(() => [window.munch.version, window.munch.started]), [version, false],
      'the game started before the network named the build');
    proxy.release();
    await page.waitForFunction(() => window.munch.started, null, { timeout: 10000 });
    assert.equal(await page.evaluate(() => performance.getEntriesByType('navigation')[0].type), 'navigate',
      'the page loaded again although its build is the one served');
    await touch(page, 'start');
    await touch(page, 'tap');
    // Only the page's own address is given from the copy: another file opened by its address is
    // the network's.
    const opened = await page.goto(proxy.url + 'sw.js');
    assert.match(opened.headers()['content-type'], /javascript/);
    await browser.close();

    // A network that never answers: the kept build plays after a few seconds.
    proxy.hold = true;
    page = await browser.open({ watch: false });
    await page.goto(proxy.url);
    await page.waitForFunction(() => window.munch && window.munch.started, null, { timeout: 15000 });
    assert.equal(await page.evaluate(() => window.munch.version), version);
    assert.equal(proxy.held.length, 1);
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.dispose();
    await proxy.stop();
  }
});

test('over plain HTTP from another address the page plays as before, without a service worker, ' +
  'and a second visit takes the files from the browser\'s cache', { timeout: 90000 }, async () => {
  // A name for this machine that is not "localhost": to the browser a plain-HTTP site on a network,
  // where there are no service workers and no installing (the server is still on 127.0.0.1).
  const browser = new Browser({ args: ['--host-resolver-rules=MAP munch.test 127.0.0.1'] });
  try {
    const url = server.url.replace('127.0.0.1', 'munch.test');
    let page = await browser.open({ watch: false });
    server.answers.length = 0;
    await loadGame(page, url);
    assert.equal(await page.evaluate(() => window.isSecureContext), false);
    assert.equal(await page.evaluate(() => window.munch.worker), 'none');
    await touch(page, 'start');
    await touch(page, 'tap');
    // Browsers offer brotli to secure origins only: over plain HTTP the files come gzipped.
    assert.deepEqual(server.answers.filter((a) => a.path.endsWith('.wasm')).map((a) => a.encoding), ['gzip']);
    await browser.close();
    server.answers.length = 0;
    page = await browser.open({ watch: false });
    await loadGame(page, url);
    assert.deepEqual(server.answers.map((a) => `${a.path} ${a.status}`), ['/ 304'],
      'the second visit asked for more than the page');
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.dispose();
  }
});

// The page's loading word waits a second: a quick start shows no text before the game at all.
test('a slow start says "Loading…" after a second and a quick one shows no text before the game',
  { timeout: 90000 }, async () => {
  const browser = new Browser();
  try {
    const page = await browser.open({ watch: false });
    await loadGame(page, server.url);
    assert.equal(await page.locator('#status').textContent(), '');
    assert.equal(await page.locator('#status').isHidden(), true);
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.dispose();
  }
  // The game's data held back for two seconds (a new profile: no service worker's copies): the page
  // says it is loading, then the game starts.
  const slowBrowser = new Browser();
  try {
    const slow = await slowBrowser.open({ watch: false });
    await slow.route(/\/munch\.[0-9a-f]{10}\.data$/, async (route) => {
      await new Promise((resolve) => setTimeout(resolve, 2000));
      await route.continue();
    });
    await slow.goto(server.url);
    await slow.waitForFunction(() => document.getElementById('status').textContent === 'Loading…', null,
      { timeout: 10000 });
    assert.equal(await slow.evaluate(() => window.munch.started), false);
    assert.equal(await slow.locator('#status').isVisible(), true);
    await slow.waitForFunction(() => window.munch.started || window.munch.failure, null, { timeout: 30000 });
    assert.equal(await slow.evaluate(() => window.munch.failure), null);
    assert.equal(await slow.locator('#status').isHidden(), true);
    assert.deepEqual(slowBrowser.errors, []);
  } finally {
    await slowBrowser.dispose();
  }
});

// The page compiles the wasm as it streams in, which browsers do only for application/wasm.
test('a host that sends the wasm under another type still gets the game started, and a missing wasm ' +
  'is said on the page', { timeout: 90000 }, async () => {
  const browser = new Browser();
  try {
    let page = await browser.open({ watch: false });
    await page.route(/\.wasm$/, async (route) => {
      const answer = await route.fetch();
      const headers = { ...answer.headers(), 'content-type': 'application/octet-stream' };
      delete headers['content-encoding'];
      delete headers['content-length'];
      await route.fulfill({ status: answer.status(), headers, body: await answer.body() });
    });
    await loadGame(page, server.url);
    await touch(page, 'start');
    await touch(page, 'tap');
    assert.ok((await summary(page)).frames > 2);
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.dispose();
  }
  // A new profile: the first one's service worker keeps a copy of the wasm.
  const missing = new Browser();
  try {
    const page = await missing.open({ watch: false });
    await page.route(/\.wasm$/, (route) => route.fulfill({ status: 404, body: 'gone' }));
    await page.goto(server.url);
    await page.waitForFunction(() => window.munch.failure || window.munch.started, null, { timeout: 30000 });
    assert.equal(await page.evaluate(() => window.munch.started), false);
    assert.match(await page.evaluate(() => window.munch.failure), /could not be loaded.*wasm.*404/);
    assert.equal(await page.locator('#status').textContent(), 'Sorry, the game stopped.');
  } finally {
    await missing.dispose();
  }
});

test('the warm-up worker hands over the compiled wasm, runs the game\'s start on its own thread and ' +
  'stores nothing; one that cannot load says so and the game starts all the same', { timeout: 90000 }, async () => {
  const files = {
    'munch.wasm': fileNamed(/^munch\.[0-9a-f]{10}\.wasm$/), 'munch.data': fileNamed(/^munch\.[0-9a-f]{10}\.data$/),
    'munch.js': fileNamed(/^munch\.[0-9a-f]{10}\.js$/), 'warm.js': fileNamed(/^warm\.[0-9a-f]{10}\.js$/),
  };
  const browser = new Browser();
  try {
    const page = await browser.open({ watch: false });
    // A document of the page's origin that runs no game of its own.
    await page.goto(server.url + fileNamed(/^manifest\./));
    // What the worker says, in order: the compiled module (as 'module'), then how its start ended.
    // It is told what to do in its address, as index.html does.
    const warmUp = (given) => page.evaluate((message) => new Promise((resolve) => {
      const said = [];
      const worker = new Worker(message.files['warm.js'] + '#' + encodeURIComponent(JSON.stringify(message)));
      worker.onmessage = (e) => {
        said.push(e.data instanceof WebAssembly.Module ? 'module' : e.data);
        if (typeof e.data === 'string') resolve(said);
      };
      worker.onerror = (e) => resolve([...said, 'error: ' + e.message]);
    }), given);
    assert.deepEqual(await warmUp({ files, arguments: [] }), ['module', 'done']);
    assert.deepEqual(await warmUp({ files, arguments: ['--scene', 'Runner'] }), ['module', 'done']);
    assert.deepEqual(await page.evaluate(() => indexedDB.databases()), []);
    assert.deepEqual(await warmUp({ files: { ...files, 'munch.wasm': 'gone.wasm' }, arguments: [] }), ['failed']);
    assert.deepEqual(await warmUp({ files, arguments: ['--scene', 'Nowhere'] }), ['module', 'failed']);

    // In the page the worker is not left running once the game is up.
    await loadGame(page, server.url);
    assert.match(await page.evaluate(() => window.munch.warmUp()), /^(done|stopped)$/);
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.dispose();
  }
  // A worker that cannot load costs the game nothing (a new profile: no service worker's copies).
  const without = new Browser();
  try {
    const page = await without.open({ watch: false });
    await page.route(/\/warm\.[0-9a-f]{10}\.js$/, (route) => route.fulfill({ status: 404, body: 'gone' }));
    await loadGame(page, server.url);
    await touch(page, 'start');
    await touch(page, 'tap');
    assert.ok((await summary(page)).frames > 2);
    assert.match(await page.evaluate(() => window.munch.warmUp()), /^(failed|stopped)$/);
    assert.deepEqual(without.errors, []);
  } finally {
    await without.dispose();
  }
});

test('the warm-up worker draws the first frame without a WebGL context of its own, and warms up all ' +
  'the same where it cannot draw', { timeout: 90000 }, async () => {
  const names = {
    'munch.wasm': /^munch\.[0-9a-f]{10}\.wasm$/, 'munch.data': /^munch\.[0-9a-f]{10}\.data$/,
    'munch.js': /^munch\.[0-9a-f]{10}\.js$/, 'warm.js': /^warm\.[0-9a-f]{10}\.js$/,
  };
  // Whole addresses: the worker below runs from a blob, which gives no folder to find them in.
  const files = Object.fromEntries(Object.entries(names).map(([k, re]) => [k, server.url + fileNamed(re)]));
  const cases = [
    // what the worker's browser lacks (run before warm.js), whether it draws
    ['', true],
    ['delete self.OffscreenCanvas; delete self.WebGL2RenderingContext;', true],
    ['self.Proxy = undefined;', false],
  ];
  const browser = new Browser();
  try {
    const page = await browser.open({ watch: false });
    await page.goto(server.url + fileNamed(/^manifest\./));
    for (const [lacks, draws] of cases) {
      const said = await page.evaluate(({ files, lacks }) => new Promise((resolve) => {
        // The worker's last word becomes [word, whether it drew, the WebGL contexts it made].
        const source = `
          var made = 0;
          if (self.OffscreenCanvas) {
            var getContext = OffscreenCanvas.prototype.getContext;
            OffscreenCanvas.prototype.getContext = function () {
              made++;
              return getContext.apply(this, arguments);
            };
          }
          ${lacks}
          var post = self.postMessage.bind(self);
          self.postMessage = function (m) {
            if (typeof m === 'string') m = [m, !!(self.Module && self.Module.munchWarmDrawn), made];
            post(m);
          };
          importScripts(${JSON.stringify(files['warm.js'])});`;
        const blob = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
        const worker = new Worker(blob + '#' + encodeURIComponent(JSON.stringify({ files, arguments: [] })));
        const heard = [];
        worker.onmessage = (e) => {
          heard.push(e.data instanceof WebAssembly.Module ? 'module' : e.data);
          if (Array.isArray(e.data)) resolve(heard);
        };
        worker.onerror = (e) => resolve([...heard, 'error: ' + e.message]);
      }), { files, lacks });
      assert.deepEqual(said, ['module', ['done', draws, 0]], lacks || 'as the browser is');
    }
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.dispose();
  }
});

// Runs `act` in the page and reports what it asked of IndexedDB before returning: 'write' for each
// read-write transaction begun, 'commit' for each committed at once. A phone may freeze or end a
// hidden page right after its handlers return, so a save must be under way by then.
function writesDuring(page, act) {
  return page.evaluate((source) => {
    const seen = [];
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (stores, mode) {
      const tx = transaction.apply(this, arguments);
      if (mode === 'readwrite') {
        seen.push('write');
        const commit = tx.commit;
        tx.commit = function () { seen.push('commit'); return commit.call(this); };
      }
      return tx;
    };
    try {
      (0, eval)(source)();
    } finally {
      IDBDatabase.prototype.transaction = transaction;
    }
    return seen;
  }, act.toString());
}

test('a save is in the browser\'s storage when the page is closed or put away right after it',
  { timeout: 120000 }, async () => {
    const browser = new Browser();
    try {
      let page = await browser.open({ watch: false });
      await loadGame(page, server.url);
      await touch(page, 'start');
      for (let i = 0; i < 8; i++) await page.evaluate(() => window.munch.perform('tap'));
      await fed(page);
      // The sale saves the money; the write is begun and committed before the call returns.
      assert.deepEqual(await writesDuring(page, () => window.munch.perform('sell')), ['write', 'commit']);
      const sold = await summary(page);
      assert.ok(sold.money > 0, 'the sale brought nothing');
      // Closed at once, as a player swiping the app away.
      await page.close();
      page = await browser.context.newPage();
      await loadGame(page, server.url);
      assert.ok((await summary(page)).money >= sold.money, 'the sale was lost when the page closed');

      // Put away (another app in front): the pause saves the money the balls brought meanwhile.
      // Headless Chromium never hides a page by itself; the page is told as a phone would tell it.
      await frames(page, 30);
      const hidden = await writesDuring(page, () => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        document.dispatchEvent(new Event('visibilitychange'));
      });
      assert.ok(hidden.length >= 2 && hidden.every((w, i) => w === (i % 2 ? 'commit' : 'write')),
        `writes when hidden: ${hidden}`);
      const paused = await summary(page);
      await page.close();
      page = await browser.context.newPage();
      await loadGame(page, server.url);
      assert.ok((await summary(page)).money >= paused.money, 'the money of the pause was lost');
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.dispose();
    }
  });

// On a first visit nothing is stored: the game starts without waiting for its database to be made,
// and what it saves before the database is open is written once it is.
test('a first visit starts before the browser has made the game\'s database, and saves made meanwhile ' +
  'are kept', { timeout: 120000 }, async () => {
  const browser = new Browser();
  try {
    let page = await browser.open({ watch: false });
    // Every open of the game's database after the page's first look is held until released.
    await page.addInitScript(() => {
      const open = IDBFactory.prototype.open;
      const held = [];
      let opens = 0;
      window.releaseDatabase = () => { window.databaseReleased = true; held.splice(0).forEach((go) => go()); };
      IDBFactory.prototype.open = function (name) {
        const request = open.apply(this, arguments);
        if (name !== '/data' || opens++ === 0) return request;
        let handler = null;
        Object.defineProperty(request, 'onsuccess', { get: () => handler, set: (f) => { handler = f; } });
        request.addEventListener('success', (e) => {
          const go = () => handler && handler.call(request, e);
          if (window.databaseReleased) go();
          else held.push(go);
        });
        return request;
      };
    });
    await loadGame(page, server.url);
    await touch(page, 'start');
    for (let i = 0; i < 8; i++) await page.evaluate(() => window.munch.perform('tap'));
    await fed(page);
    assert.ok(await page.evaluate(() => window.munch.perform('sell')));
    await page.evaluate(() => window.munch.perform('tap'));
    const sold = await summary(page);
    assert.ok(sold.money > 0, 'the sale brought nothing');
    assert.equal(await page.evaluate(() => window.munch.dataWrites()), 0);
    assert.ok(await page.evaluate(() => window.munch.dataBusy()), 'a save waits for the database unseen');
    await page.evaluate(() => window.releaseDatabase());
    await dataStored(page);
    await page.close();
    page = await browser.context.newPage();
    await loadGame(page, server.url);
    assert.ok((await summary(page)).money >= sold.money, 'the sale made before the database was open was lost');
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.dispose();
  }
});

// The packed assets are made as memory files in their folders at start: each holds the bytes of
// its file in assets/ as web/pack_assets.py packs it (JSON without the whitespace between tokens,
// the rest as it is), is found by its path and read like any file, with the packager's own modes.
test('every asset is in the page\'s files with its packed bytes, as a plain file', { timeout: 60000 }, async () => {
  const source = {};
  const packedCopy = fs.mkdtempSync(path.join(os.tmpdir(), 'munch-assets-'));
  execFileSync('python3', [path.join(root, 'web/pack_assets.py'), path.join(root, 'assets'), packedCopy]);
  const walk = (dir, rel) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      if (e.isDirectory()) walk(path.join(dir, e.name), `${rel}/${e.name}`);
      else source[`${rel}/${e.name}`] = fs.readFileSync(path.join(dir, e.name)).toString('base64');
    }
  };
  walk(packedCopy, '/assets');
  fs.rmSync(packedCopy, { recursive: true, force: true });
  const browser = new Browser();
  try {
    const page = await browser.open({ watch: false });
    await loadGame(page, server.url);
    const packed = await page.evaluate(() => {
      const found = {};
      const walk = (dir) => {
        for (const name of FS.readdir(dir)) {
          if (name === '.' || name === '..') continue;
          const p = `${dir}/${name}`;
          const mode = FS.stat(p).mode;
          if (FS.isDir(mode)) walk(p);
          else {
            let text = '';
            for (const b of FS.readFile(p)) text += String.fromCharCode(b);
            found[p] = { mode, bytes: btoa(text) };
          }
        }
      };
      walk('/assets');
      return found;
    });
    assert.deepEqual(Object.keys(packed).sort(), Object.keys(source).sort());
    for (const [p, { mode, bytes }] of Object.entries(packed)) {
      assert.equal(bytes, source[p], `${p}: other bytes`);
      assert.equal(mode, 0o100777, `${p}: mode ${mode.toString(8)}`);
    }
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.dispose();
  }
});

// The save reader reports damage by exception, which the browser build throws and catches in the
// wasm itself: a damaged save read from IndexedDB is kept aside and the game starts afresh.
test('a damaged save in the browser\'s storage is moved aside and the game starts afresh', { timeout: 120000 },
  async () => {
    const browser = new Browser();
    try {
      let page = await browser.open({ watch: false });
      await loadGame(page, server.url);
      await touch(page, 'start');
      for (let i = 0; i < 8; i++) await page.evaluate(() => window.munch.perform('tap'));
      await page.evaluate(() => window.munch.perform('sell'));
      await dataStored(page);
      const save = (await summary(page)).saveFile;
      // A stream cut off in its header, as a write the phone ended half-way would leave it.
      await page.evaluate((file) => {
        Module._munch_pause(1);
        FS.writeFile(file, new Uint8Array([0, 1, 0, 0, 0, 255, 255]));
        Module.munchSyncData();
      }, save);
      await page.waitForFunction(() => !window.munch.dataBusy(), null, { timeout: 10000 });
      await page.close();

      page = await browser.context.newPage();
      const said = [];
      page.on('console', (m) => said.push(m.text()));
      page.on('pageerror', (e) => browser.errors.push(e.message));
      await loadGame(page, server.url);
      const fresh = await summary(page);
      assert.equal(fresh.money, 0, 'the damaged save was taken for progress');
      const folder = save.slice(0, save.lastIndexOf('/'));
      const name = save.slice(save.lastIndexOf('/') + 1);
      const kept = await page.evaluate((dir) => FS.readdir(dir), folder);
      assert.ok(kept.some((f) => f.startsWith(name + '.damaged-')), `nothing kept aside in ${folder}: ${kept}`);
      assert.ok(said.some((line) => line.includes('is damaged')), `the damage was not reported: ${said}`);
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.dispose();
    }
  });

// A notched phone in portrait: the notch's band at the top, the home bar's at the bottom (CSS pixels).
const notch = { top: 47, bottom: 34, left: 0, right: 0 };

// Every control the game lists is whole on the screen, the topmost target at its centre, and clear
// of the insets (canvas pixels; the game's rectangles are [x, y, width, height] from the bottom left).
async function expectControlsSafe(page, when) {
  const s = await summary(page);
  const insets = await page.evaluate(() => window.munch.safeArea());
  const [w, h] = await page.evaluate(() => [document.getElementById('game').width, document.getElementById('game').height]);
  assert.ok(s.controls.length > 0, `${when}: no controls`);
  for (const c of s.controls) {
    const [x, y, cw, ch] = c.rect;
    const what = `${when}: ${c.name} at ${c.rect}`;
    assert.ok(c.onScreen, `${what} is not whole on the screen`);
    assert.ok(c.reachable, `${what} is covered at its centre`);
    const slack = 1;
    assert.ok(x >= insets.left - slack && x + cw <= w - insets.right + slack, `${what} is under a side inset`);
    assert.ok(y >= insets.bottom - slack && y + ch <= h - insets.top + slack, `${what} is under the notch or the home bar`);
  }
  return s.controls.map((c) => c.name);
}

test('with a notched phone\'s safe-area insets every control stays whole, reachable and clear of them',
  { timeout: 90000 }, async () => {
    const browser = new Browser();
    try {
      const page = await browser.open();
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: notch });
      await loadGame(page, server.url);
      await frames(page);
      // The insets reach the game in screen pixels.
      const ratio = await page.evaluate(() => document.getElementById('game').width / innerWidth);
      assert.deepEqual(await page.evaluate(() => window.munch.safeArea()),
        { left: 0, top: notch.top * ratio, right: 0, bottom: notch.bottom * ratio });

      await frames(page, 3);
      const seen = new Set(await expectControlsSafe(page, 'before the start'));
      await touch(page, 'start');
      await frames(page, 10);
      for (const name of await expectControlsSafe(page, 'upgrades shown')) seen.add(name);
      await touch(page, 'close upgrades');
      await touch(page, 'open bag');
      await frames(page, 10);
      for (const name of await expectControlsSafe(page, 'bag shown')) seen.add(name);
      // The sale and the food button are pressed by a finger above the home bar.
      await touch(page, 'close bag');
      const clicks = await page.evaluate(() => window.munch.clicks());
      await touch(page, 'tap');
      await touch(page, 'sell');
      assert.equal(await page.evaluate(() => window.munch.clicks()), clicks + 2);
      for (const name of ['Canvas/Hud/Sell', 'Canvas/Hud/ClickButton', 'Canvas/Hud/BagButton', 'Canvas/Hud/UpgradesButton']) {
        assert.ok(seen.has(name), `${name} was never on the screen`);
      }

      // Rounded corners and a notch at both sides (a phone held with its camera to the left, say).
      const sideways = { top: 0, bottom: 21, left: 47, right: 47 };
      await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: sideways });
      await page.waitForFunction((want) => Object.entries(want).every(([k, v]) => window.munch.safeArea()[k] === v),
        { left: 47 * ratio, top: 0, right: 47 * ratio, bottom: 21 * ratio }, { timeout: 5000 });
      await frames(page, 5);
      await expectControlsSafe(page, 'insets at the sides');
      // Far deeper bands than any phone's: the controls move with them rather than fitting by luck.
      const deep = { top: 150, bottom: 120, left: 0, right: 0 };
      await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: deep });
      await page.waitForFunction((top) => window.munch.safeArea().top === top, 150 * ratio, { timeout: 5000 });
      await frames(page, 5);
      await expectControlsSafe(page, 'deep insets');
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.dispose();
    }
  });
