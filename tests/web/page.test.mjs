// The feeding game in a phone's browser: loaded over 127.0.0.1 in Debian's Chromium with a
// phone-sized touch screen, played with the finger (start, taps, a sale, an upgrade), looked at,
// and opened again after a reload and after the browser was closed, with the progress kept in the
// browser's storage.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import {
  Browser, changedPixels, dataStored, frames, loadGame, phone, pictureStats, servePage, summary, touch, waitForGame,
} from './support.mjs';

let server;
before(async () => { server = await servePage(); });
after(async () => { if (server) await server.stop(); });

// Not a blank or single-coloured screen: the brightness varies and there are many colours.
function expectPicture(p, name) {
  assert.equal(p.width, phone.viewport.width * phone.deviceScaleFactor, `${name}: width`);
  assert.equal(p.height, phone.viewport.height * phone.deviceScaleFactor, `${name}: height`);
  assert.ok(p.spread > 15, `${name}: the screen is nearly one brightness (${p.spread})`);
  assert.ok(p.colours > 100, `${name}: the screen has hardly any colours (${p.colours})`);
}

const yellow = (rgba) => {
  let n = 0;
  for (let i = 0; i < rgba.length; i += 4) if (rgba[i] > 200 && rgba[i + 1] > 170 && rgba[i + 2] < 140) n++;
  return n;
};

test('a player taps, sells and buys an upgrade by touch, and the progress outlives a reload and a closed browser',
  { timeout: 240000 }, async () => {
    const browser = new Browser();
    try {
      const page = await browser.open();
      await loadGame(page, server.url);

      // The canvas fills the phone's screen in portrait, at the screen's own pixels.
      const fit = await page.evaluate(() => {
        const c = document.getElementById('game');
        const r = c.getBoundingClientRect();
        return { box: [r.x, r.y, r.width, r.height], pixels: [c.width, c.height] };
      });
      assert.deepEqual(fit.box, [0, 0, phone.viewport.width, phone.viewport.height]);
      assert.deepEqual(fit.pixels, [phone.viewport.width * 2, phone.viewport.height * 2]);

      // Browsers keep sound off until the first touch. Headless Chromium does not, so the context
      // is put where a phone's browser would have it.
      assert.ok(await page.evaluate(() => window.munch.audio() !== null), 'the game has no sound');
      await page.evaluate(() => window.munch.audio().suspend());

      const fresh = await summary(page);
      assert.equal(fresh.money, 0, 'a new profile starts with no money');
      assert.equal(fresh.saveFile, '/data/GD/ZP.dat');
      const price = fresh.upgrades.Income.price;
      const level = fresh.upgrades.Income.level;
      const moneyLabel = await page.evaluate(() => window.munch.element('Canvas/Hud/Money'));
      assert.ok(moneyLabel, 'the money label is not drawn');
      const start = await pictureStats(page, await page.screenshot(), { money: moneyLabel });
      expectPicture(start, 'start');
      assert.ok(yellow(start.regions.money) > 100, 'the money label is not drawn in yellow');

      await touch(page, 'start');
      await page.waitForFunction(() => window.munch.audio().state === 'running', null, { timeout: 5000 });
      assert.equal(await page.evaluate(() => window.munch.clicks()), 1, 'one tap, one click');

      // Tapping eats faster; feed until the weight pays for the upgrade.
      let taps = 1;
      let s = await summary(page);
      for (const deadline = Date.now() + 120000; s.weight < price; taps++) {
        assert.ok(Date.now() < deadline, `the weight stayed at ${s.weight} (need ${price})`);
        await touch(page, 'tap');
        s = await summary(page);
      }
      assert.equal(await page.evaluate(() => window.munch.clicks()), taps, 'taps lost or doubled');
      const grown = await pictureStats(page, await page.screenshot(), { money: moneyLabel });
      const weight = s.weight;
      await touch(page, 'sell');
      s = await summary(page);
      assert.ok(s.money >= weight, `the sale of ${weight} kg brought ${s.money}$`);
      assert.equal(s.weight, 0);
      const sold = await pictureStats(page, await page.screenshot(), { money: moneyLabel });
      expectPicture(sold, 'sold');
      assert.ok(changedPixels(grown.regions.money, sold.regions.money) > 50, 'the sale did not show');

      const before = s.money;
      await page.waitForFunction(() => window.munch.control('buy Income') !== null, null, { timeout: 5000 });
      await touch(page, 'buy Income');
      s = await summary(page);
      assert.equal(s.upgrades.Income.level, level + 1);
      assert.ok(s.money < before, 'the upgrade cost nothing');

      // Hidden, as when the player switches apps: the game pauses and saves.
      await page.evaluate(() => Module._munch_pause(1));
      await dataStored(page);
      const kept = await summary(page);
      // Every save so far replaced its file whole and left nothing beside it, each file with the
      // mode a new file gets.
      const files = await page.evaluate(() => ['/data', '/data/GD'].flatMap((d) => FS.readdir(d)
        .filter((n) => n !== '.' && n !== '..').map((n) => `${d}/${n} ${FS.stat(`${d}/${n}`).mode.toString(8)}`)));
      assert.deepEqual(files.sort(), ['/data/GD 40777', '/data/GD/ZP.dat 100644', '/data/prefs.json 100644']);

      const expectKept = async (view, when) => {
        const again = await summary(view);
        assert.equal(again.upgrades.Income.level, kept.upgrades.Income.level, `upgrade level after ${when}`);
        // The money balls earn may have come in since; none of the money is lost.
        assert.ok(again.money >= kept.money && again.money < kept.money + price,
          `money after ${when}: ${again.money}, saved ${kept.money}`);
      };
      await page.reload();
      await waitForGame(page);
      await expectKept(page, 'a reload');

      await browser.close();
      const reopened = await browser.open();
      await loadGame(reopened, server.url);
      await expectKept(reopened, 'closing the browser');

      assert.deepEqual(browser.outside, [], 'the page asked for something beyond this machine');
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.dispose();
    }
  });

test('the runner plays its sound once the first touch has let the browser start it', { timeout: 60000 }, async () => {
  const browser = new Browser();
  try {
    const page = await browser.open();
    await loadGame(page, server.url + '?scene=Runner');
    assert.equal((await summary(page)).scene, 'Runner');
    // Where a phone's browser has the sound before any touch (headless Chromium starts it at once).
    await page.evaluate(() => window.munch.audio().suspend());
    assert.equal(await page.evaluate(() => window.munch.playingSounds()), 0);
    await touch(page, 'start');
    await page.waitForFunction(() => window.munch.audio().state === 'running' && window.munch.playingSounds() > 0,
      null, { timeout: 5000 });
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.dispose();
  }
});

test('the theme tester shows its help at the top of the page, light letters on a dark backing',
  { timeout: 60000 }, async () => {
    const browser = new Browser();
    try {
      const page = await browser.open();
      await loadGame(page, server.url + '?scene=ThemeTest');
      assert.equal((await summary(page)).scene, 'ThemeTest');
      await frames(page, 5);
      const shot = await pictureStats(page, await page.screenshot(), {
        help: { x: 0, y: 0, width: 390, height: 110 }, below: { x: 0, y: 330, width: 390, height: 110 },
        // In a window of this size the second label's backing runs to about 190 pixels from the top;
        // the page draws the help as large in CSS pixels.
        lower: { x: 0, y: 140, width: 390, height: 30 },
      });
      expectPicture(shot, 'theme test');
      const count = (rgba, test) => {
        let n = 0;
        for (let i = 0; i < rgba.length; i += 4) {
          if (test(0.299 * rgba[i] + 0.587 * rgba[i + 1] + 0.114 * rgba[i + 2])) n++;
        }
        return n;
      };
      const light = count(shot.regions.help, (l) => l > 215), dark = count(shot.regions.help, (l) => l < 90);
      assert.ok(light > 2000, `hardly any letters in the help (${light} light pixels)`);
      assert.ok(dark > 20000, `no backing behind the help (${dark} dark pixels)`);
      assert.ok(count(shot.regions.below, (l) => l < 90) < dark / 4, 'the backing runs down the screen');
      const lower = count(shot.regions.lower, (l) => l < 90);
      assert.ok(lower > shot.regions.lower.length / 4 / 3, `the help is smaller than in a window (${lower} dark pixels)`);
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.dispose();
    }
  });
