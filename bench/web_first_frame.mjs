// Time to the first frame of the browser page in headless Chromium: five loads, each in a new
// profile; prints each and the median. Used by bench/web.sh.
import { Browser, loadGame, servePage } from '../tests/web/support.mjs';

const server = await servePage();
const times = [];
try {
  for (let i = 0; i < 5; i++) {
    const browser = new Browser();
    try {
      const page = await browser.open();
      times.push(await loadGame(page, server.url));
    } finally {
      await browser.dispose();
    }
  }
} finally {
  await server.stop();
}
const sorted = [...times].sort((a, b) => a - b);
console.log(`web page: first frame ${sorted[2].toFixed(0)} ms in headless Chromium (aim <= 1000; loads: ` +
  `${times.map((t) => t.toFixed(0)).join(', ')} ms)`);
