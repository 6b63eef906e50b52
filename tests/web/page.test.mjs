// The feeding game in a phone's browser: loaded over 127.0.0.1 in Debian's Chromium with a
// phone-sized touch screen, played (start, taps, a sale, an upgrade), and opened again after a
// reload and after the browser was closed, with the progress kept in the browser's storage.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { Browser, dataStored, frames, loadGame, phone, pictureStats, servePage, summary, waitForGame } from './support.mjs';

let server;
before(async () => { server = await servePage(); });
after(async () => { if (server) await server.stop(); });

// A player's actions. The game's own controls are pressed as the headless run's script would
// press them, through the page's bridge.
async function act(browser, action) {
  const done = await browser.page.evaluate((a) => window.munch.perform(a), action);
  assert.ok(done, `"${action}" was not performed: ${browser.console.slice(-3).join(' / ')}`);
  await frames(browser.page);
}

test('a player taps, sells and buys an upgrade, and the progress outlives a reload and a closed browser',
  { timeout: 180000 }, async () => {
    const browser = new Browser();
    try {
      const page = await browser.open();
      const firstFrameMs = await loadGame(page, server.url);
      assert.ok(firstFrameMs > 0);

      const fresh = await summary(page);
      assert.equal(fresh.money, 0, 'a new profile starts with no money');
      assert.equal(fresh.saveFile, '/data/GD/ZP.dat');
      const price = fresh.upgrades.Income.price;
      const level = fresh.upgrades.Income.level;

      await act(browser, 'start');
      // Tapping eats faster; feed until the weight pays for the upgrade.
      let s = fresh;
      for (const deadline = Date.now() + 90000; s.weight < price;) {
        assert.ok(Date.now() < deadline, `the weight stayed at ${s.weight} (need ${price})`);
        await act(browser, 'tap');
        await page.waitForTimeout(200);
        s = await summary(page);
      }
      const weight = s.weight;
      await act(browser, 'sell');
      s = await summary(page);
      assert.ok(s.money >= weight, `the sale of ${weight} kg brought ${s.money}$`);
      assert.equal(s.weight, 0);

      const before = s.money;
      await act(browser, 'buy Income');
      s = await summary(page);
      assert.equal(s.upgrades.Income.level, level + 1);
      assert.ok(s.money < before, 'the upgrade cost nothing');

      // Hidden, as when the player switches apps: the game pauses and saves.
      await page.evaluate(() => Module._munch_pause(1));
      await dataStored(page);
      const kept = await summary(page);

      const shot = await page.screenshot();
      const picture = await pictureStats(page, shot);
      assert.equal(picture.width, phone.viewport.width * phone.deviceScaleFactor);
      assert.equal(picture.height, phone.viewport.height * phone.deviceScaleFactor);
      assert.match(await page.locator('#summary').innerText(), /Income: level 2/);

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
