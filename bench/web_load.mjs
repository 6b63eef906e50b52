// Loads the page and resolves to its own time to the game's first frame (ms from the start of
// navigation), asking through the developer protocol. Playwright's own waiting would put its
// injected script (a third of a megabyte) on the page's main thread in the middle of the start,
// which a player's page does not have. Used by the browser benchmarks.
export async function firstFrame(page, url, cdp = null) {
  const session = cdp || await page.context().newCDPSession(page);
  await page.goto(url, { waitUntil: 'commit' });
  const { result, exceptionDetails } = await session.send('Runtime.evaluate', {
    expression: `new Promise((resolve) => {
      const check = () => {
        const m = window.munch;
        if (m && (m.started || m.failure)) resolve(JSON.stringify({ ms: m.firstFrameMs, failure: m.failure }));
        else setTimeout(check, 50);
      };
      check();
    })`,
    awaitPromise: true, returnByValue: true, timeout: 60000,
  });
  if (exceptionDetails) throw new Error(`the page did not report its first frame: ${exceptionDetails.text}`);
  const { ms, failure } = JSON.parse(result.value);
  if (failure) throw new Error(`the game did not start: ${failure}`);
  return ms;
}
