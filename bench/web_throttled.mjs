// The browser page's first frame with the CPU slowed four times (Chromium's throttling, as on a
// mid-range phone), over 127.0.0.1: five loads, each in a new profile. Prints one JSON object.
// Used by bench/table.py. --dir DIR times another packed page folder (to compare two builds).
import { Browser, servePage } from '../tests/web/support.mjs';
import { firstFrame } from './web_load.mjs';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const at = process.argv.indexOf('--dir');
const server = await servePage(at >= 0 ? { dir: process.argv[at + 1] } : {});
const loads = [];
try {
  for (let i = 0; i < 5; i++) {
    const browser = new Browser();
    try {
      // Unwatched: Playwright's routing would hold every request up.
      const page = await browser.open({ watch: false });
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
      loads.push(await firstFrame(page, server.url, cdp));
    } finally {
      await browser.dispose();
    }
  }
} finally {
  await server.stop();
}
console.log(JSON.stringify({ firstFrameMs: median(loads), loads }));
