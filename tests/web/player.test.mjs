// The feeding game as a phone player feels it, by touch in Chromium: it is heard after the first
// touch, the bag scrolled by a finger reaches its last food, and a tap on the food buzzes the phone
// unless the vibration switch is off.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { Browser, frames, loadGame, root, servePage, summary, touch } from './support.mjs';

let server;
before(async () => { server = await servePage(); });
after(async () => { if (server) await server.stop(); });

// A finger's tap on the middle of the interface object at a scene path.
async function touchElement(page, element) {
  const box = await page.evaluate((p) => window.munch.element(p), element);
  if (!box) throw new Error(`${element} is not on the screen`);
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  await frames(page, 3);
}

// The control named `name` in the summary, or undefined (the game's rectangles are in canvas
// pixels from the bottom left).
const controlNamed = (s, name) => s.controls.find((c) => c.name === name);

test('the feeding game is heard once the first touch has let the browser start its sound, a tap on the food plays one, ' +
  'and with the music switched off the tune waits for the switch',
  { timeout: 60000 }, async () => {
    const browser = new Browser();
    try {
      const page = await browser.open();
      await loadGame(page, server.url);
      // Where a phone's browser has the sound before any touch (headless Chromium starts it at once).
      await page.evaluate(() => window.munch.audio().suspend());
      await touch(page, 'start');
      // The tune plays on.
      await page.waitForFunction(() => window.munch.audio().state === 'running' && window.munch.playingSounds() > 0,
        null, { timeout: 5000 });
      const started = await page.evaluate(() => window.munch.soundsStarted());
      await touch(page, 'tap');
      await page.waitForFunction((n) => window.munch.soundsStarted() > n, started, { timeout: 5000 });
      assert.ok(await page.evaluate(() => window.munch.playingSounds()) > 0, 'the tune stopped');

      // With the music switched off (kept in the preferences) the next start has no tune until the
      // switch is on again; then it plays. (The tune is the one sound that loops; the feeding's own
      // sounds come and go meanwhile.)
      const tune = () => page.evaluate(() => Object.values(AL.currentCtx.sources)
        .some((s) => s.state === 0x1012 && s.looping)); // AL_PLAYING
      assert.ok(await tune(), 'no tune before the music is switched off');
      await touchElement(page, 'Canvas/Settings/Gear');
      await touchElement(page, 'Canvas/Settings/Panel/Music');
      await page.waitForFunction(() => !Object.values(AL.currentCtx.sources).some((s) => s.state === 0x1012 && s.looping),
        null, { timeout: 5000 });
      await page.evaluate(() => Module._munch_pause(1));
      await loadGame(page, server.url);
      await touch(page, 'start');
      await frames(page, 10);
      assert.equal(await tune(), false, 'the tune plays with the music off');
      await touchElement(page, 'Canvas/Settings/Gear');
      await touchElement(page, 'Canvas/Settings/Panel/Music');
      await frames(page, 3);
      assert.ok(await tune(), 'the tune does not play once the music is switched on');
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.dispose();
    }
  });

// Puts a save file into the browser's storage the way the page keeps its data folder (IndexedDB,
// one entry per path), before the game is loaded.
async function storeSave(page, url, file) {
  // Any page of the site but the game's own, so no game is running to save over it.
  await page.goto(url + 'sw.js');
  const bytes = Array.from(fs.readFileSync(file));
  await page.evaluate(async (data) => {
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open('/data', 21);
      open.onupgradeneeded = () => {
        const store = open.result.createObjectStore('FILE_DATA');
        store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    await new Promise((resolve, reject) => {
      const tx = db.transaction(['FILE_DATA'], 'readwrite');
      const store = tx.objectStore('FILE_DATA');
      const now = new Date();
      store.put({ timestamp: now, mode: 0o40777 }, '/data/GD');
      store.put({ timestamp: now, mode: 0o100666, contents: new Uint8Array(data) }, '/data/GD/ZP.dat');
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    db.close();
  }, bytes);
}

test('the bag dragged by a finger scrolls to its end, where the last food\'s button is whole and takes the tap',
  { timeout: 90000 }, async () => {
    const browser = new Browser();
    try {
      const page = await browser.open();
      // A player who owns every food: each entry but the active one has its USE button.
      await storeSave(page, server.url, path.join(root, 'tests/web/fixtures/every-food.dat'));
      await loadGame(page, server.url);
      let s = await summary(page);
      assert.ok(s.foods.every((f) => f.status !== 'Locked'), `the save did not load: ${JSON.stringify(s.foods)}`);
      const last = s.foods[s.foods.length - 1].id;
      const lastUse = `Canvas/Hud/ShopPanel/Viewport/Grid/${last}/Activate`;

      await touch(page, 'open bag');
      await frames(page, 5);
      s = await summary(page);
      assert.equal(s.panels.bag, true);
      assert.equal(s.panels.bagScroll, 0);
      assert.equal(controlNamed(s, lastUse), undefined, 'the last food is in view before any scrolling');

      // A finger drags the bag's rows upwards, from low in its panel to high, in small steps.
      const view = await page.evaluate(() => window.munch.element('Canvas/Hud/ShopPanel'));
      assert.ok(view, 'the bag is not on the screen');
      const x = view.x + view.width / 2;
      const cdp = await page.context().newCDPSession(page);
      const finger = (type, y) => cdp.send('Input.dispatchTouchEvent',
        { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }] });
      for (let drag = 0; drag < 4 && (await summary(page)).panels.bagScroll < 0.999; drag++) {
        const from = view.y + view.height * 0.85, to = view.y + view.height * 0.3;
        await finger('touchStart', from);
        for (let i = 1; i <= 10; i++) {
          await finger('touchMove', from + (to - from) * i / 10);
          await frames(page, 1);
        }
        await finger('touchEnd', to);
        await frames(page, 30); // the glide after letting go
      }
      s = await summary(page);
      assert.ok(s.panels.bagScroll > 0.999, `the bag stopped at ${s.panels.bagScroll}`);
      const use = controlNamed(s, lastUse);
      assert.ok(use, `no USE for ${last} at the end of the bag: ${s.controls.map((c) => c.name)}`);
      assert.ok(use.onScreen && use.reachable, `${lastUse} at ${use.rect}: whole ${use.onScreen}, reachable ${use.reachable}`);
      // A drag is not a press: nothing was made active on the way.
      assert.equal(s.activeFood, 'apple');

      // Tapped where the summary says it is (canvas pixels from the bottom left).
      const [cx, cy, cw, ch] = use.rect;
      const { ratio, height } = await page.evaluate(() => {
        const c = document.getElementById('game');
        return { ratio: c.width / c.getBoundingClientRect().width, height: c.height };
      });
      await page.touchscreen.tap((cx + cw / 2) / ratio, (height - cy - ch / 2) / ratio);
      await frames(page, 3);
      assert.equal((await summary(page)).activeFood, last, 'the tap on the last food\'s USE did nothing');
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.dispose();
    }
  });

test('a tap on the food buzzes the phone while the vibration switch is on, and not once it is off',
  { timeout: 60000 }, async () => {
    const browser = new Browser();
    try {
      const page = await browser.open();
      // The phone's motor, counted: every call and its length.
      await page.addInitScript(() => {
        window.buzzes = [];
        navigator.vibrate = (pattern) => { window.buzzes.push(pattern); return true; };
      });
      await loadGame(page, server.url);
      await touch(page, 'start');
      const buzzes = () => page.evaluate(() => window.buzzes.slice());
      assert.deepEqual(await buzzes(), [], 'a buzz before any tap on the food');

      for (let i = 0; i < 3; i++) await touch(page, 'tap');
      const on = await buzzes();
      assert.equal(on.length, 3, `three taps, ${on.length} buzzes`);
      assert.ok(on.every((ms) => ms > 0 && ms <= 100), `pulses of ${on} ms (a short pulse, not a buzz)`);

      // Other buttons do not buzz.
      await touch(page, 'sell');
      assert.equal((await buzzes()).length, 3, 'the sale buzzed');

      await touchElement(page, 'Canvas/Settings/Gear');
      await touchElement(page, 'Canvas/Settings/Panel/Vibration');
      await touchElement(page, 'Canvas/Settings/Gear');
      const clicks = await page.evaluate(() => window.munch.clicks());
      for (let i = 0; i < 3; i++) await touch(page, 'tap');
      assert.equal(await page.evaluate(() => window.munch.clicks()), clicks + 3, 'the taps did not reach the food');
      assert.equal((await buzzes()).length, 3, 'taps buzzed with the vibration switched off');
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.dispose();
    }
  });
