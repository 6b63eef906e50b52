// The browser build's libc++ lacks the floating-point std::to_chars and std::from_chars, which the
// save file's JSON, the money texts and the scripts rely on; web/compat/LibcxxGaps.h fills them in.
// The same table of numbers and texts goes through the native standard library and through the
// browser build's, and the outputs must match line for line.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { root } from './support.mjs';

const source = path.join(root, 'tests/web/charconv_check.cpp');

test('floating-point conversions in the browser build match the native standard library', { timeout: 120000 },
  () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'munch-charconv-'));
    try {
      const native = path.join(dir, 'native');
      execFileSync('g++', ['-std=c++20', '-O1', '-o', native, source]);
      const web = path.join(dir, 'web.js');
      execFileSync('em++', ['-std=c++20', '-O1', '-include', path.join(root, 'web/compat/LibcxxGaps.h'),
        // Compiled at once and for node only: no fetch of the .wasm file.
        '-sWASM_ASYNC_COMPILATION=0', '-sENVIRONMENT=node', '-o', web, source],
      { env: { ...process.env, NODE_PATH: '/usr/share/nodejs' } });
      const expected = execFileSync(native, { encoding: 'utf8' }).split('\n');
      const actual = execFileSync(process.execPath, [web], { encoding: 'utf8' }).split('\n');
      assert.ok(expected.length > 100, 'the table printed hardly anything');
      assert.deepEqual(actual, expected);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
