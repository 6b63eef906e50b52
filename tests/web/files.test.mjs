// The page's file system (web/fs-library.js): calls on names that are not there are answered without
// a thrown error, with the same results as the file system's own way, and the game's start and its
// saves throw none. The calls are made in the page as the game's C library makes them.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { Browser, loadGame, servePage, touch } from './support.mjs';

let server, browser, page;
before(async () => {
  server = await servePage();
  browser = new Browser();
  page = await browser.open();
  await loadGame(page, server.url);
  // In the page: a fresh folder with a file, a folder, a link to the file and a link to nothing, and
  // the calls, each counting the file system's lookups of missing names (each one a thrown error).
  await page.evaluate(() => {
    let made = 0;
    window.fixture = () => {
      const root = '/fixture' + String(made++).padStart(3, '0');
      FS.mkdir(root);
      FS.writeFile(root + '/file', 'bytes');
      FS.mkdir(root + '/folder');
      FS.symlink(root + '/file', root + '/link');
      FS.symlink(root + '/gone', root + '/dangling');
      FS.writeFile('/data' + root, 'kept'); // in the data folder, a folder of its own mounted there
      return root;
    };
    window.thrown = 0;
    const lookup = FS.lookup;
    FS.lookup = function () {
      window.thrown++;
      return lookup.apply(this, arguments);
    };
    const buf = _malloc(256);
    // What a call gives the C library: its result and, for a stat, the bytes it wrote. Strings are
    // passed as the C library passes them; 'buf' is the stat's buffer.
    window.call = (fn, args) => {
      const strings = [];
      const passed = args.map((a) => {
        if (a === 'buf') return buf;
        if (typeof a !== 'string') return a;
        const n = lengthBytesUTF8(a) + 1;
        const p = _malloc(n);
        stringToUTF8(a, p, n);
        strings.push(p);
        return p;
      });
      HEAPU8.fill(0, buf, buf + 256);
      const ret = fn(...passed);
      strings.forEach((p) => _free(p));
      return { ret, stat: ret === 0 && args.includes('buf') ? Array.from(HEAPU8.subarray(buf, buf + 96)) : null };
    };
    // The tree under a folder: each path with its kind and size.
    window.tree = (dir) => {
      const out = [];
      (function walk(d) {
        for (const name of FS.readdir(d).sort()) {
          if (name === '.' || name === '..') continue;
          const p = d + '/' + name;
          const s = FS.lstat(p);
          out.push(p.slice(dir.length) + ' ' + (s.mode & 0o170000).toString(8) + ' ' + s.size);
          if (FS.isDir(s.mode)) walk(p);
        }
      })(dir);
      return out;
    };
  });
});
after(async () => {
  if (browser) await browser.dispose();
  if (server) await server.stop();
});

// Paths under a fixture folder (R), relative ones too (REL: the page's working folder is the root),
// and the fixture's file in the data folder (DATA).
const paths = ['R/file', 'R/folder', 'R', 'R/gone', 'R/gone/deeper', '/nowhere/at/all', 'R/file/inside', 'R/link',
  'R/dangling', 'R/link/inside', 'R/./file', 'R/../nowhere', 'R/folder/', 'R/gone/', '/', '/data', 'DATA', '/data/gone',
  '/dev/stdout', 'REL/file', 'REL/gone', ''];
test('a look at a name, there or not, gives what the file system\'s own way gives, and a missing one throws nothing',
  { timeout: 120000 }, async () => {
    const got = await page.evaluate((paths) => {
      const root = window.fixture();
      const at = (path) => path.replace('DATA', '/data' + root).replace('REL', root.slice(1)).replace('R', root);
      const AT_FDCWD = -100, NOFOLLOW = 0x100, O_DIRECTORY = 0x10000;
      const calls = {
        stat: [___syscall_stat64, _munch_thrown__syscall_stat64, (p) => [p, 'buf']],
        lstat: [___syscall_lstat64, _munch_thrown__syscall_lstat64, (p) => [p, 'buf']],
        fstatat: [___syscall_fstatat64, _munch_thrown__syscall_fstatat64, (p) => [AT_FDCWD, p, 'buf', 0]],
        'fstatat nofollow': [___syscall_fstatat64, _munch_thrown__syscall_fstatat64, (p) => [AT_FDCWD, p, 'buf', NOFOLLOW]],
        open: [___syscall_open, _munch_thrown__syscall_open, (p) => [p, 0, 0]],
        'open folder': [___syscall_open, _munch_thrown__syscall_open, (p) => [p, O_DIRECTORY, 0]],
      };
      const rows = [];
      for (const [name, [quiet, thrownWay, args]] of Object.entries(calls)) {
        for (const path of paths) {
          window.thrown = 0;
          const a = window.call(quiet, args(at(path)));
          const quietThrown = window.thrown;
          const b = window.call(thrownWay, args(at(path)));
          // Opened streams are closed again: the numbers differ, what counts is that both opened.
          for (const r of [a, b]) if (name.startsWith('open') && r.ret >= 0) { FS.close(FS.getStream(r.ret)); r.ret = 'fd'; }
          rows.push({ call: name, path, quiet: a, thrown: b, quietThrown });
        }
      }
      return rows;
    }, paths);
    for (const row of got) {
      assert.deepEqual(row.quiet, row.thrown, `${row.call} ${JSON.stringify(row.path)}`);
    }
    // Every missing name (ENOENT) was answered without a lookup that throws.
    const missing = got.filter((r) => r.thrown.ret === -44);
    assert.ok(missing.length > 20, 'the table has missing names');
    // (Through a link the file system's own way looks: it follows the link.)
    for (const row of missing.filter((r) => !/link|dangling/.test(r.path))) {
      assert.equal(row.quietThrown, 0, `${row.call} ${JSON.stringify(row.path)} threw`);
    }
  });

// Calls that make or move names, on a fresh fixture each, with what each must give: the result, and
// the fixture's tree after it (as the lines of window.tree: path, kind, size).
const link = '/fixture000/file'.length;
const fixtureTree = [`/dangling 120000 ${link}`, '/file 100000 5', '/folder 40000 4096', `/link 120000 ${link}`];
const MAKE = 0o101, EXCL = 0o200; // MAKE, O_EXCL
const making = [
  { what: 'a new file is made', call: 'open', args: ['R/new', MAKE, 0o644], ret: 'fd', adds: ['/new 100000 0'] },
  { what: 'a new file by a relative path', call: 'open', args: ['REL/new', MAKE, 0o644], ret: 'fd', adds: ['/new 100000 0'] },
  { what: 'a file in a missing folder is not', call: 'open', args: ['R/gone/new', MAKE, 0o644], ret: -44 },
  { what: 'an existing file opens to write', call: 'open', args: ['R/file', MAKE, 0o644], ret: 'fd' },
  { what: 'an existing file is not made again exclusively', call: 'open', args: ['R/file', MAKE | EXCL, 0o644], ret: -20 },
  { what: 'a file is not made inside a file', call: 'open', args: ['R/file/new', MAKE, 0o644], ret: -2 },
  { what: 'a dangling link is not made through', call: 'open', args: ['R/dangling', MAKE, 0o644], ret: -20 },
  { what: 'a new folder is made', call: 'mkdir', args: ['R/new', 0o755], ret: 0, adds: ['/new 40000 4096'] },
  { what: 'an existing folder is there already', call: 'mkdir', args: ['R/folder', 0o755], ret: -20 },
  { what: 'an existing folder, with a trailing slash', call: 'mkdir', args: ['R/folder/', 0o755], ret: -20 },
  { what: 'a file is there already', call: 'mkdir', args: ['R/file', 0o755], ret: -20 },
  { what: 'a folder in a missing folder is not made', call: 'mkdir', args: ['R/gone/new', 0o755], ret: -44 },
  { what: 'the root is not made', call: 'mkdir', args: ['/', 0o755], ret: -28 },
  { what: 'a file is renamed onto a free name', call: 'rename', args: ['R/file', 'R/moved'], ret: 0,
    drops: ['/file 100000 5'], adds: ['/moved 100000 5'] },
  { what: 'a file is moved into a folder', call: 'rename', args: ['R/file', 'R/folder/moved'], ret: 0,
    drops: ['/file 100000 5'], adds: ['/folder/moved 100000 5'] },
  { what: 'a folder is renamed onto a free name', call: 'rename', args: ['R/folder', 'R/new'], ret: 0,
    drops: ['/folder 40000 4096'], adds: ['/new 40000 4096'] },
  { what: 'a file replaces another', call: 'rename', args: ['R/file', 'R/link'], ret: 0,
    drops: ['/file 100000 5', `/link 120000 ${link}`], adds: ['/link 100000 5'] },
  { what: 'a missing file is not renamed', call: 'rename', args: ['R/gone', 'R/moved'], ret: -44 },
  { what: 'a missing file is not renamed onto itself', call: 'rename', args: ['R/gone', 'R/gone'], ret: -44 },
  { what: 'a file renamed onto itself stays', call: 'rename', args: ['R/file', 'R/file'], ret: 0 },
  { what: 'a file is not moved into a missing folder', call: 'rename', args: ['R/file', 'R/gone/moved'], ret: -44 },
];

test('making, opening and renaming give the results a file system gives, and change the tree as they say',
  { timeout: 120000 }, async () => {
    const got = await page.evaluate((cases) => {
      // The same call the file system's own way too (on a fixture of its own), where there is one.
      const ways = {
        open: [___syscall_open, _munch_thrown__syscall_open],
        mkdir: [___syscall_mkdir, _munch_thrown__syscall_mkdir],
        rename: [___syscall_rename, ___syscall_rename],
      };
      return cases.map((c) => ways[c.call].map((fn) => {
        const root = window.fixture();
        const args = c.args.map((a) => (typeof a === 'string' ? a.replace('REL', root.slice(1)).replace('R', root) : a));
        let { ret } = window.call(fn, args);
        if (c.call === 'open' && ret >= 0) {
          FS.close(FS.getStream(ret));
          ret = 'fd';
        }
        return { ret, tree: window.tree(root).sort() };
      }));
    }, making);
    making.forEach((c, i) => {
      const [quiet, thrownWay] = got[i];
      assert.deepEqual(quiet, thrownWay, `${c.what}: as the file system's own way`);
      assert.equal(quiet.ret, c.ret, c.what);
      const want = fixtureTree.filter((l) => !(c.drops || []).includes(l)).concat(c.adds || []).sort();
      assert.deepEqual(quiet.tree, want, c.what);
    });
  });

test('the game\'s start and its saves throw no missing-name error, and the saves reach the browser\'s storage',
  { timeout: 120000 }, async () => {
    const fresh = new Browser();
    try {
      const p = await fresh.open();
      // Counted from the file system's first line: its lookups of missing names, each one thrown.
      await p.addInitScript(() => {
        let fs;
        window.thrownAtStart = 0;
        Object.defineProperty(window, 'FS', {
          configurable: true,
          get: () => fs,
          set: (value) => {
            fs = value;
            const lookup = value.lookup;
            value.lookup = function () {
              window.thrownAtStart++;
              return lookup.apply(this, arguments);
            };
          },
        });
      });
      await loadGame(p, server.url);
      assert.ok(await p.evaluate(() => typeof FS.lookup === 'function' && window.thrownAtStart === 0),
        'the start threw a missing-name error');
      const writes = await p.evaluate(() => window.munch.dataWrites());
      await touch(p, 'tap');
      await p.waitForFunction((n) => !window.munch.dataBusy() && window.munch.dataWrites() > n, writes,
        { timeout: 10000 });
      assert.equal(await p.evaluate(() => window.thrownAtStart), 0, 'a save threw a missing-name error');
    } finally {
      await fresh.dispose();
    }
  });
