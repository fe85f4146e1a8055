// Work a page does after its first view, in slices: the data files parsed
// a block of rows at a time and the word book read a few buckets at a
// time must give exactly what the one-go readers give, whatever the file's
// layout and whatever another page writes in between.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { inSlices } from '../../site/www/js/lib/later.js';
import { parseJSONInSlices, readDetails, readDetailsInSlices, readWords, readWordsInSlices } from '../../site/www/js/worddata.js';
import { openBook, openPageBookInSlices } from '../../site/www/js/wordbook.js';
import { MemoryStorage } from './support/memory-storage.mjs';

const data = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'site', 'www', 'data');
const dataFile = (name) => readFileSync(join(data, name), 'utf8');

const counting = () => {
  const pause = async () => { pause.count++; };
  pause.count = 0;
  return pause;
};

const manyRows = `{"columns":["word","n"],"rows":[\n${Array.from({ length: 5000 }, (_, i) => `["w${i}",${i}]`).join(',\n')}\n]}\n`;

test('data files parsed in slices equal JSON.parse, whatever their layout', async () => {
  const cases = [
    // [name, text]
    ['words.json', dataFile('words.json')],
    ['details.json', dataFile('details.json')],
    ['nonwords.json', dataFile('nonwords.json')],
    ['emoji.json (another layout)', dataFile('emoji.json')],
    ['one line', '{"columns":["word"],"rows":[["a"],["b"]]}'],
    ['no rows', '{"columns":["word"],"rows":[\n]}'],
    ['one row', '{"columns":["word"],"rows":[\n["a"]\n]}\n'],
    ['many rows', manyRows],
    ['text that looks like a row break', '{"rows":[\n["a,\\n[b",",\\n["],\n["c"]\n]}'],
    ['a row over several lines', '{"rows":[\n["a",\n["b"]],\n["c"]\n]}'],
    ['rows before other keys', '{"rows":[\n["a"],\n["b"]\n], "columns":["word"]}'],
    ['spaces after the end', '{"rows":[\n["a"]\n]   }  \n\n'],
  ];
  for (const [name, text] of cases) {
    const pause = counting();
    assert.deepEqual(await parseJSONInSlices(text, pause), JSON.parse(text), name);
  }
});

test('a broken data file fails as JSON.parse fails', async () => {
  for (const text of ['{"rows":[\n["a"],\n["b"\n]}', '{"rows":[\n["a"],\n]}', '{"rows":[\n["a"]\n]}}', '', 'not json']) {
    await assert.rejects(parseJSONInSlices(text, counting()), SyntaxError, JSON.stringify(text));
  }
});

test('a big data file is parsed in many slices', async () => {
  // With no time allowed a slice, every block of rows is a slice of its own.
  const text = dataFile('words.json');
  const pause = counting();
  assert.deepEqual(await parseJSONInSlices(text, pause, 0), JSON.parse(text));
  assert.ok(pause.count >= Math.floor(text.length / (1 << 15)) - 1, `${pause.count} pauses`);
});

test('words and details read in slices equal the one-go readers', async () => {
  const words = JSON.parse(dataFile('words.json'));
  const sliced = await readWordsInSlices(words, counting());
  const whole = readWords(words);
  assert.equal(sliced.list.length, whole.list.length);
  assert.deepEqual(sliced.list, whole.list);
  assert.deepEqual([...sliced.byWord.keys()], [...whole.byWord.keys()]);
  const details = JSON.parse(dataFile('details.json'));
  assert.deepEqual(await readDetailsInSlices(details, counting()), readDetails(details));
  assert.deepEqual(await readDetailsInSlices(null, counting()), new Map());
  assert.throws(() => readWords({ columns: ['count'], rows: [] }));
  await assert.rejects(readWordsInSlices({ columns: ['count'], rows: [] }, counting()));
});

test('slices run every step once, in order, pausing between slices', async () => {
  for (const [count, sliceMs, minPauses] of [[0, 0, 0], [1, 0, 0], [10, 0, 9], [1000, 1e9, 0]]) {
    const seen = [];
    const pause = counting();
    await inSlices(count, (i) => seen.push(i), pause, sliceMs);
    assert.deepEqual(seen, Array.from({ length: count }, (_, i) => i), `${count} steps`);
    assert.ok(pause.count >= minPauses && pause.count <= Math.max(0, count - 1), `${count} steps: ${pause.count} pauses`);
  }
});

test('the page\'s book read in slices takes in what another page writes meanwhile', async () => {
  const storage = new MemoryStorage();
  const other = openBook(storage); // another page's book over the same storage
  const words = Array.from({ length: 600 }, (_, i) => `word${i}`);
  words.forEach((w) => other.add(w, 'quick', 1000));
  globalThis.localStorage = storage;
  const here = storage.window();
  const otherWindow = storage.window();
  let pauses = 0;
  const pause = async () => {
    pauses++;
    storage.writer = otherWindow;
    // Early on, the other page clears storage and writes most words again;
    // later it changes words in buckets read and not read yet.
    if (pauses === 5) storage.clear();
    if (pauses === 10) words.slice(0, 400).forEach((w) => other.add(w, 'llk', 2000));
    if (pauses === 40) {
      words.slice(0, 100).forEach((w) => other.markKnown(w));
      words.slice(300, 350).forEach((w) => other.remove(w));
      other.add('newcomer', 'dict', 3000);
    }
  };
  try {
    const book = await openPageBookInSlices({ pause, target: here, sliceMs: 0 });
    assert.ok(pauses >= 40, `${pauses} pauses`);
    const byWord = (a, b) => (a.word < b.word ? -1 : 1);
    assert.deepEqual(book.entries().sort(byWord), openBook(storage).entries().sort(byWord));
    assert.equal(book.size, 400 - 50 + 1);
    assert.equal(book.get('word0').known, true);
    assert.equal(book.get('word200').source, 'llk');
    assert.equal(book.get('word500'), null);
    assert.equal(book.get('newcomer').source, 'dict');
  } finally {
    delete globalThis.localStorage;
  }
});
