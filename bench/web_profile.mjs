// Where the browser page's start goes: one load in headless Chromium with the CPU slowed (default 4
// times, as bench/web_throttled.mjs), traced through the developer protocol. Prints the page's own
// marks (script, runtime ready, main returned, first frame), when each file arrived, the main
// thread's time by trace event and the functions that took the most of it (a sampled profile).
//
// usage: node bench/web_profile.mjs [--throttle N] [--second] [--slow] [--trace FILE] [--profile FILE]
//                                   [--dir PAGE]
//   --trace, --profile  write the trace (chrome://tracing) or the sampled profile (.cpuprofile)
//   --second  profile a second visit (a first one in the same profile before it)
//   --slow    the network at 1.6 Mbit/s and 150 ms, as bench/web_first_frame.mjs
//   --dir     another packed page folder (a build with --profiling-funcs names the wasm functions)
import fs from 'node:fs';

import { Browser, servePage, waitForGame } from '../tests/web/support.mjs';
import { firstFrame } from './web_load.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const throttle = Number(option('--throttle', 4));
const second = args.includes('--second');
const slow = args.includes('--slow');
const traceFile = option('--trace', null);
const profileFile = option('--profile', null);
const dir = option('--dir', undefined);

const categories = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink.user_timing', 'v8',
  'v8.wasm', 'disabled-by-default-v8.wasm.detailed', 'loading', 'toplevel'];

async function prepare(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
  if (slow) {
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions',
      { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 });
  }
  return cdp;
}

async function traced(cdp, run) {
  const events = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: categories }, transferMode: 'ReportEvents' });
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  await run();
  const { profile } = await cdp.send('Profiler.stop');
  await cdp.send('Tracing.end');
  await done;
  return { events, profile };
}

// The thread's processor time (trace thread durations of its outermost events) between two trace times.
function cpuTime(events, tid, from, to) {
  const spans = events.filter((e) => e.tid === tid && e.ph === 'X' && e.tdur !== undefined && e.ts >= from && e.ts < to)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  let end = 0, total = 0;
  for (const e of spans) {
    if (e.ts < end) continue; // inside an outer event, already counted
    total += e.tdur;
    end = e.ts + e.dur;
  }
  return total;
}

// Self time per event name on one thread between two trace times (microseconds).
function selfTimes(events, tid, from, to) {
  const spans = events.filter((e) => e.tid === tid && e.ph === 'X' && e.dur > 0 && e.ts < to && e.ts + e.dur > from)
    .map((e) => ({ name: e.name, start: Math.max(e.ts, from), end: Math.min(e.ts + e.dur, to) }))
    .sort((a, b) => a.start - b.start || b.end - a.end);
  const self = new Map();
  const stack = [];
  const add = (name, t) => self.set(name, (self.get(name) || 0) + t);
  for (const s of spans) {
    while (stack.length && stack[stack.length - 1].end <= s.start) stack.pop();
    if (stack.length) add(stack[stack.length - 1].name, -(s.end - s.start));
    add(s.name, s.end - s.start);
    stack.push(s);
  }
  return [...self.entries()].filter(([, t]) => t > 0).sort((a, b) => b[1] - a[1]);
}

// Self time per function of a sampled profile, from navigation start to the first frame (ms).
function functionTimes(profile, from, to) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  let t = profile.startTime;
  profile.samples.forEach((id, i) => {
    t += profile.timeDeltas[i];
    const next = i + 1 < profile.timeDeltas.length ? profile.timeDeltas[i + 1] : 0;
    if (t < from || t > to) return;
    const f = byId.get(id).callFrame;
    const name = `${f.functionName || '(anonymous)'} ${f.url ? f.url.split('/').pop() : ''}`.trim();
    self.set(name, (self.get(name) || 0) + next);
  });
  return [...self.entries()].sort((a, b) => b[1] - a[1]);
}

const ms = (us) => (us / 1000).toFixed(1).padStart(8);
const server = await servePage(dir ? { dir } : {});
const browser = new Browser();
try {
  let page = await browser.open({ watch: false });
  if (second) {
    await prepare(page);
    await page.goto(server.url);
    await waitForGame(page);
    await page.waitForFunction(() => ['ready', 'none', 'failed'].includes(window.munch.worker), null, { timeout: 60000 });
    await page.waitForTimeout(500);
    await browser.close();
    page = await browser.open({ watch: false });
  }
  const cdp = await prepare(page);
  server.answers.length = 0;
  let firstFrameMs = 0;
  const { events, profile } = await traced(cdp, async () => {
    firstFrameMs = await firstFrame(page, server.url, cdp);
  });
  const timing = await page.evaluate(() => ({
    marks: performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]),
    nav: performance.getEntriesByType('navigation').map((n) => [n.name, n.requestStart, n.responseStart,
      n.responseEnd, n.transferSize])[0],
    files: performance.getEntriesByType('resource').map((r) => [r.name.split('/').pop(), r.startTime,
      r.responseStart, r.responseEnd, r.transferSize, r.initiatorType]),
  }));
  if (traceFile) fs.writeFileSync(traceFile, JSON.stringify({ traceEvents: events }));
  if (profileFile) fs.writeFileSync(profileFile, JSON.stringify(profile));

  console.log(`first frame ${firstFrameMs.toFixed(0)} ms (CPU slowed ${throttle}x${slow ? ', slow network' : ''}` +
    `${second ? ', second visit' : ''}); served: ${server.answers.map((a) => `${a.path} ${a.status}`).join(', ')}`);
  const [, req, resp, end, size] = timing.nav;
  console.log(`  page            request ${req.toFixed(0)}, first byte ${resp.toFixed(0)}, done ${end.toFixed(0)} ms, ${size} B`);
  for (const [name, start, first, done, bytes, how] of timing.files) {
    console.log(`  ${name.padEnd(34)} ${how.padEnd(8)} start ${start.toFixed(0)}, first byte ${first.toFixed(0)}, ` +
      `done ${done.toFixed(0)} ms, ${bytes} B`);
  }
  for (const [name, at] of timing.marks) console.log(`  mark ${name.padEnd(24)} ${at.toFixed(0)} ms`);

  // Trace times to page times through the first-frame mark, which both know.
  const mark = events.find((e) => e.name === 'munch:first-frame' && e.cat.includes('blink.user_timing'));
  const pageMark = timing.marks.find(([name]) => name === 'munch:first-frame');
  const main = events.find((e) => e.ph === 'M' && e.name === 'thread_name' && e.args.name === 'CrRendererMain' &&
    events.some((x) => x.tid === e.tid && x.name === 'munch:first-frame'));
  if (!mark || !pageMark || !main) {
    console.log('  (no first-frame mark in the trace: the page has no performance marks)');
  } else {
    const origin = mark.ts - pageMark[1] * 1000;
    const to = origin + firstFrameMs * 1000;
    console.log(`main thread processor time from navigation to the first frame: ${ms(cpuTime(events, main.tid, origin, to)).trim()} ms`);
    console.log('main thread from navigation to the first frame, self time by trace event (ms):');
    for (const [name, t] of selfTimes(events, main.tid, origin, to).slice(0, 14)) console.log(`  ${ms(t)}  ${name}`);
    console.log('functions by self time in the same span (sampled, ms):');
    for (const [name, t] of functionTimes(profile, origin, to).slice(0, 40)) console.log(`  ${ms(t)}  ${name}`);
  }
} finally {
  await browser.dispose();
  await server.stop();
}
