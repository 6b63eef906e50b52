// How the page packs the assets (web/pack_assets.py): JSON without the whitespace between tokens and
// every token as written, anything else byte for byte, and nothing left of files since removed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { root } from './support.mjs';

const pack = (source, out) => execFileSync('python3', [path.join(root, 'web/pack_assets.py'), source, out]);

test('JSON loses only the whitespace between its tokens; other files are copied as they are', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'munch-assets-'));
  try {
    const source = path.join(dir, 'assets');
    const cases = [
      // [file, as written, as packed]
      ['scenes/A.json', '{\n "name": "Tap  the food",\n "n": [ 1.50, -0, 1e5 ]\n}\n',
        '{"name":"Tap  the food","n":[1.50,-0,1e5]}'],
      ['materials/Quote.json', '{ "q": "say \\"hi\\" \\\\", "t":\t"a\\u00e9 b" }', '{"q":"say \\"hi\\" \\\\","t":"a\\u00e9 b"}'],
      // The loader refuses a key given twice: it still sees both.
      ['resources/Twice.json', '{ "a": 1, "a": 2 }', '{"a":1,"a":2}'],
      // Not JSON: the game's own message for it is kept.
      ['scenes/Broken.json', '{ "a": 1,, }\n', '{ "a": 1,, }\n'],
      ['audio/Tune.txt', ' keep  this \n', ' keep  this \n'],
    ];
    for (const [file, text] of cases) {
      fs.mkdirSync(path.dirname(path.join(source, file)), { recursive: true });
      fs.writeFileSync(path.join(source, file), text);
    }
    const out = path.join(dir, 'out');
    fs.mkdirSync(path.join(out, 'scenes'), { recursive: true });
    fs.writeFileSync(path.join(out, 'scenes/Gone.json'), '{}');
    pack(source, out);
    for (const [file, , packed] of cases) assert.equal(fs.readFileSync(path.join(out, file), 'utf8'), packed, file);
    assert.equal(fs.existsSync(path.join(out, 'scenes/Gone.json')), false, 'a removed asset stays in the page');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('every packed asset of the game reads as the same document', () => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'munch-assets-'));
  try {
    const source = path.join(root, 'assets');
    pack(source, out);
    const files = fs.readdirSync(source, { recursive: true }).filter((f) => f.endsWith('.json'));
    assert.ok(files.includes('scenes/Feeding.json'));
    for (const f of files) {
      const packed = fs.readFileSync(path.join(out, f), 'utf8');
      assert.deepEqual(JSON.parse(packed), JSON.parse(fs.readFileSync(path.join(source, f), 'utf8')), f);
      assert.doesNotMatch(packed, /\n/, f);
    }
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
});
