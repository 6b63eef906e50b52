// What the browser tests share: the page served from build/web/page on 127.0.0.1, Debian's Chromium
// from PATH with a new empty profile, a phone-sized touch screen, and picture checks done by the
// browser itself (it decodes the PNG, so the tests need no image library).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
export const pageDir = process.env.MUNCH_PAGE_DIR || path.join(root, 'build/web/page');

// A portrait phone: 390 x 844 CSS pixels at 2 device pixels each, touch as the primary pointer.
export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

export function findOnPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {}
    }
  }
  return null;
}

// Serves a packed page folder (build/web/page unless given) with web/serve.py on a free port, or
// on `port` (the same origin as an earlier server); resolves to { url, port, answers, stop }.
// `answers` collects the server's line per answer: { method, path, status, encoding, bytes }.
export function servePage({ dir = pageDir, port = 0 } = {}) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(root, 'web/serve.py'), dir, '--port', String(port), '--log'],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    let served = null;
    const answers = [];
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`web/serve.py ended (${code}) before serving: ${text}`)));
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const lines = text.split('\n');
      text = lines.pop();
      for (const line of lines) {
        const a = /^([A-Z]+) (\S+) (\d+) (\S+) (\d+)$/.exec(line);
        if (a) answers.push({ method: a[1], path: a[2], status: +a[3], encoding: a[4], bytes: +a[5] });
        const m = /served at (http:\/\/127\.0\.0\.1:(\d+)\/)/.exec(line);
        if (m && !served) {
          served = { url: m[1], port: +m[2] };
          server.removeAllListeners('exit');
          resolve({
            ...served,
            answers,
            stop: () => new Promise((done) => {
              if (server.exitCode !== null || server.signalCode !== null) return done();
              server.once('exit', () => done());
              server.kill('SIGTERM');
            }),
          });
        }
      }
    });
  });
}

export const chromiumFlags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// Chromium with its own new profile (kept across close and launch of the same Browser object, so a
// test can close the browser and open the page again as a player would).
export class Browser {
  // `args`: more Chromium flags.
  constructor({ args = [] } = {}) {
    this.args = args;
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'munch-chromium-'));
    this.executable = findOnPath(['chromium', 'chromium-browser']);
    this.outside = []; // requests that tried to leave this machine
  }

  // With { watch: false } requests are not watched: Playwright's routing turns the browser's HTTP
  // cache off, which the tests of caching need on.
  async open({ watch = true } = {}) {
    if (!this.executable) throw new Error('no chromium on PATH (scripts/deps.sh test installs it)');
    const args = [...chromiumFlags, ...this.args];
    // Chromium's sandbox refuses to run as root; anyone else keeps it.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    this.context = await chromium.launchPersistentContext(this.profile, {
      executablePath: this.executable, headless: true, args, ...phone,
    });
    // The page must work offline: anything but this machine is refused and remembered.
    if (watch) await this.context.route((url) => !['127.0.0.1', 'localhost'].includes(url.hostname), (route) => {
      this.outside.push(route.request().url());
      return route.abort();
    });
    this.page = this.context.pages()[0] || await this.context.newPage();
    this.errors = [];
    this.console = [];
    this.page.on('pageerror', (e) => this.errors.push(e.message));
    this.page.on('console', (m) => this.console.push(m.text()));
    return this.page;
  }

  async close() {
    if (this.context) await this.context.close();
    this.context = null;
  }

  async dispose() {
    await this.close();
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// Loads the page and waits for the game's first frame; resolves to the page's time to it in ms.
export async function loadGame(page, url) {
  await page.goto(url);
  return waitForGame(page);
}

// Waits for the first frame of the game the page is loading, and for the frame after it, which opens
// the sound.
export async function waitForGame(page) {
  await page.waitForFunction(() => window.munch && (window.munch.started || window.munch.failure),
    null, { timeout: 30000 });
  const failure = await page.evaluate(() => window.munch.failure);
  if (failure) throw new Error(`the game did not start: ${failure}`);
  // The sound opens with the frame after the first.
  await page.waitForFunction(() => window.munch.soundOpened(), null, { timeout: 10000 });
  return page.evaluate(() => window.munch.firstFrameMs);
}

export const summary = (page) => page.evaluate(() => window.munch.summary());

// Waits until the game has stepped `n` more frames (the interface refreshes once per frame).
export async function frames(page, n = 2) {
  const start = (await summary(page)).frames;
  await page.waitForFunction((until) => window.munch.summary().frames >= until, start + n, { timeout: 10000 });
}

// Waits until the character has eaten something since the last sale. Weight comes with each bite,
// not with the tap that hurries it, so how many frames that takes depends on the machine's pace.
export async function fed(page) {
  await page.waitForFunction(() => window.munch.summary().weight > 0, null, { timeout: 10000 });
}

// A finger's tap on the middle of the control a script action names, as the player sees it now.
export async function touch(page, action) {
  const box = await page.evaluate((a) => window.munch.control(a), action);
  if (!box) throw new Error(`the control for "${action}" is not on the screen`);
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  await frames(page);
}

// Waits until every save so far is in the browser's storage.
export async function dataStored(page) {
  await page.waitForFunction(() => !window.munch.dataBusy() && window.munch.dataWrites() > 0, null,
    { timeout: 10000 });
}

// Statistics of a PNG as the browser decodes it: size, brightness spread, number of colours (5 bits
// per channel), and the pixels in boxes given in CSS pixels of the page.
export async function pictureStats(page, png, boxes = {}) {
  return page.evaluate(async ({ data, boxes }) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d', { willReadFrequently: true });
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    let sum = 0, sq = 0, n = 0;
    const colours = new Set();
    for (let y = 0; y < c.height; y += 2) {
      for (let x = 0; x < c.width; x += 2) {
        const i = (y * c.width + x) * 4;
        const l = 0.299 * px[i] + 0.587 * px[i + 1] + 0.114 * px[i + 2];
        sum += l; sq += l * l; n++;
        colours.add((px[i] >> 3) << 10 | (px[i + 1] >> 3) << 5 | (px[i + 2] >> 3));
      }
    }
    const scale = c.width / window.innerWidth;
    const regions = {};
    for (const [name, b] of Object.entries(boxes)) {
      const x0 = Math.round(b.x * scale), y0 = Math.round(b.y * scale);
      const w = Math.max(1, Math.round(b.width * scale)), h = Math.max(1, Math.round(b.height * scale));
      regions[name] = Array.from(g.getImageData(x0, y0, w, h).data);
    }
    const mean = sum / n;
    return { width: c.width, height: c.height, spread: Math.sqrt(Math.max(0, sq / n - mean * mean)),
      colours: colours.size, regions };
  }, { data: png.toString('base64'), boxes });
}

// Pixels that differ clearly between two RGBA arrays of the same box.
export function changedPixels(a, b) {
  let n = 0;
  for (let i = 0; i + 3 < a.length && i + 3 < b.length; i += 4) {
    if (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 60) n++;
  }
  return n;
}
