// The word book over the page's storage: adding, removing, marking known,
// migrating older data, surviving corrupt or foreign values, and two pages
// writing one after another.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  BOOK_VERSION, bucketKey, bucketOf, BUCKETS, formatBucket, loadLog, loadSettings, logReview, META_KEY, OLD_GAME_KEY, openBook,
  saveSettings, watchBook,
} from '../../site/www/js/wordbook.js';
import { brokenStorage, MemoryStorage } from './support/memory-storage.mjs';

const T0 = Date.UTC(2026, 11, 12, 8);
const entry = (word, extra = {}) => ({ word, source: 'slow', added: T0, known: false, card: null, first: null, ...extra });
// Storage holding these entries, as the book lays them out.
const storedBook = (entries, more = {}) => {
  const byKey = {};
  for (const e of entries) (byKey[bucketKey(e.word)] ||= []).push(e);
  return { ...Object.fromEntries(Object.entries(byKey).map(([k, es]) => [k, formatBucket(es)])), [META_KEY]: '{"version":1}', ...more };
};
const words = (book) => book.entries().map((e) => e.word).sort();

test('add, add twice, remove and mark known', () => {
  const cases = [
    // [name, steps [op, word, source?, expected result], words after, known after]
    ['add one', [['add', 'apple', 'slow', 'added']], ['apple'], []],
    ['add twice keeps the first source', [['add', 'apple', 'slow', 'added'], ['add', 'apple', 'dict', 'exists']], ['apple'], []],
    ['add from every tool', [['add', 'a', 'quick', 'added'], ['add', 'b', 'slow', 'added'], ['add', 'c', 'llk', 'added'],
      ['add', 'd', 'dict', 'added'], ['add', 'e', 'plan', 'added']], ['a', 'b', 'c', 'd', 'e'], []],
    ['remove', [['add', 'apple', 'slow', 'added'], ['add', 'pear', 'slow', 'added'], ['remove', 'apple', null, true]], ['pear'], []],
    ['remove what is not there', [['remove', 'apple', null, false]], [], []],
    ['mark known', [['add', 'apple', 'slow', 'added'], ['known', 'apple', null, true]], ['apple'], ['apple']],
    ['mark known what is not there', [['known', 'apple', null, false]], [], []],
    ['added again after known goes back to study', [['add', 'apple', 'slow', 'added'], ['known', 'apple', null, true],
      ['add', 'apple', 'quick', 'again']], ['apple'], []],
    ['removed then added is new', [['add', 'apple', 'slow', 'added'], ['remove', 'apple', null, true],
      ['add', 'apple', 'dict', 'added']], ['apple'], []],
  ];
  for (const [name, steps, after, known] of cases) {
    const storage = new MemoryStorage();
    const book = openBook(storage, T0);
    for (const [op, word, source, expected] of steps) {
      const got = op === 'add' ? book.add(word, source, T0) : op === 'remove' ? book.remove(word) : book.markKnown(word);
      assert.equal(got, expected, `${name}: ${op} ${word}`);
    }
    assert.deepEqual(words(book), after, name);
    assert.deepEqual(book.entries().filter((e) => e.known).map((e) => e.word), known, name);
    // What was written is what a page opened later reads.
    const later = openBook(storage, T0 + 1);
    assert.deepEqual(later.entries(), book.entries().map((e) => later.get(e.word)), name);
    assert.deepEqual(words(later), after, name);
  }
  const book = openBook(new MemoryStorage(), T0);
  book.add('apple', 'dict', T0);
  book.add('apple', 'slow', T0 + 5000);
  assert.deepEqual(book.get('apple'), { word: 'apple', source: 'dict', added: T0, known: false, card: null, first: null });
  assert.throws(() => book.add('apple', 'somewhere'));
  assert.throws(() => book.add('', 'dict'));
});

test('older data is migrated once', () => {
  const game = (hinted) => JSON.stringify({ version: 1, highest: 3, best: {}, hinted });
  const cases = [
    // [name, stored before, words after, sources]
    ['nothing stored', {}, []],
    ['the game\'s hinted words', { [OLD_GAME_KEY]: game([{ word: 'cat', meaning: '猫' }, { word: 'dog', meaning: '狗' }]) }, ['cat', 'dog']],
    ['a word already in the book stays as it is', (() => { const b = storedBook([entry('cat')], { [OLD_GAME_KEY]: game([{ word: 'cat', meaning: '猫' }]) });
      delete b[META_KEY]; return b; })(), ['cat']],
    ['corrupt game data brings nothing', { [OLD_GAME_KEY]: '{"hinted": [' }, []],
    ['malformed hinted words are left out', { [OLD_GAME_KEY]: game([null, { word: 5 }, { word: '' }, { word: 'sun', meaning: '太阳' }]) },
      ['sun']],
  ];
  for (const [name, before, after] of cases) {
    const storage = new MemoryStorage(before);
    const book = openBook(storage, T0);
    assert.deepEqual(words(book), after, name);
    assert.deepEqual(JSON.parse(storage.getItem(META_KEY)), { version: BOOK_VERSION }, name);
    for (const e of book.entries()) assert.equal(e.source, before[bucketKey(e.word)] ? 'slow' : 'llk', name);
    // Once migrated, a word removed stays removed.
    for (const w of after) book.remove(w);
    assert.deepEqual(words(openBook(storage, T0 + 1)), [], `${name}: opened again`);
  }
  // Data of a newer layout is read, and not marked as older.
  const newer = new MemoryStorage(storedBook([entry('dog')], { [META_KEY]: '{"version":7}', [OLD_GAME_KEY]: game([{ word: 'cat', meaning: '猫' }]) }));
  assert.deepEqual(words(openBook(newer, T0)), ['dog']);
  assert.equal(newer.getItem(META_KEY), '{"version":7}');
});

test('corrupt or foreign values cost only themselves', () => {
  // Words that share a bucket with "bad", and one elsewhere.
  const all = Array.from({ length: 4000 }, (_, i) => `w${i}`);
  const mates = all.filter((w) => bucketOf(w) === bucketOf('bad')).slice(0, 3);
  const other = all.find((w) => bucketOf(w) !== bucketOf('bad'));
  const good = [...mates, other].sort();
  const line = (word, extra) => JSON.stringify([word, 'slow', T0, 0, null, null, ...extra]);
  const badBucket = (badLine) => `{"version":1,"words":[\n${line(mates[0], [])},\n${badLine},\n${line(mates[1], [])},\n${line(mates[2], [])}\n]}`;
  const cases = [
    // [name, text of the bucket holding "bad" and three other words, words read from it]
    ['a line that is not JSON', badBucket('["bad", "slow", 17'), mates],
    ['a line of another kind', badBucket('{"word": "bad"}'), mates],
    ['unknown source', badBucket(JSON.stringify(['bad', 'web', T0, 0, null, null])), mates],
    ['no date', badBucket(JSON.stringify(['bad', 'slow', 'today', 0, null, null])), mates],
    ['a broken review state', badBucket(JSON.stringify(['bad', 'slow', T0, 0, null, ['soon']])), mates],
    ['cut off half way', badBucket(line('bad', [])).slice(0, -40), mates.slice(0, 2).concat('bad').sort()],
    ['JSON of another kind', '[1, 2, 3]', []],
    ['not JSON at all', 'hello', []],
    ['null', 'null', []],
  ];
  for (const [name, text, expected] of cases) {
    const storage = new MemoryStorage(storedBook([entry(other)], {
      [bucketKey('bad')]: text, 'qcy.v1.other': '{"x":1}', unrelated: 'text',
    }));
    const book = openBook(storage, T0);
    assert.deepEqual(words(book), [...expected, other].sort(), name);
    // The rest of the bucket is kept when a word is added to it again.
    assert.equal(book.add('bad', 'dict', T0), expected.includes('bad') ? 'exists' : 'added', name);
    assert.deepEqual(words(openBook(storage, T0)), [...new Set([...expected, 'bad', other])].sort(), name);
    assert.equal(storage.getItem('unrelated'), 'text', name);
    assert.equal(storage.getItem('qcy.v1.other'), '{"x":1}', name);
  }
  assert.deepEqual(good.length, 4);
  assert.equal(BUCKETS, 64);
  // Storage the browser refuses: an empty book that takes no harm.
  const refused = openBook(brokenStorage, T0);
  assert.equal(refused.size, 0);
  assert.equal(refused.add('apple', 'dict', T0), 'added');
  assert.deepEqual(loadLog(brokenStorage), {});
  assert.deepEqual(loadSettings(brokenStorage), { dailyNew: 20 });
  assert.deepEqual(words(openBook(null, T0)), []);
});

test('two pages see each other\'s changes', () => {
  const storage = new MemoryStorage();
  const [winA, winB] = [storage.window(), storage.window()];
  const a = openBook(storage, T0);
  const b = openBook(storage, T0);
  const changed = [];
  watchBook(a, (k) => changed.push(k), winA);
  watchBook(b, () => {}, winB);
  const steps = [
    // [writer, what it does, words both see, known both see]
    ['A', (x) => x.add('apple', 'slow', T0), ['apple'], []],
    ['B', (x) => x.add('pear', 'dict', T0), ['apple', 'pear'], []],
    ['B', (x) => x.markKnown('apple'), ['apple', 'pear'], ['apple']],
    ['A', (x) => x.remove('pear'), ['apple'], ['apple']],
    ['A', (x) => x.add('apple', 'quick', T0), ['apple'], []],
    ['B', (x) => x.setCard('apple', { due: T0, stability: 1, difficulty: 5, elapsed: 0, scheduled: 0, reps: 1, lapses: 0,
      state: 1, steps: 0, last: T0 }, T0), ['apple'], []],
  ];
  for (const [who, act, seen, known] of steps) {
    storage.writer = who === 'A' ? winA : winB;
    act(who === 'A' ? a : b);
    for (const x of [a, b]) {
      assert.deepEqual(words(x), seen, `${who}: ${act}`);
      assert.deepEqual(x.entries().filter((e) => e.known).map((e) => e.word), known, `${who}: ${act}`);
    }
  }
  assert.deepEqual(a.get('apple'), b.get('apple'));
  assert.equal(a.get('apple').card.reps, 1);
  assert.ok(changed.length >= 3);
  // A change that another page made since this one last heard is not lost:
  // each writer reads the word afresh before changing it.
  storage.writer = winA;
  const c = openBook(storage, T0);
  a.markKnown('apple');
  assert.equal(c.markKnown('apple', false), true);
  assert.equal(openBook(storage, T0).get('apple').known, false);
  assert.equal(openBook(storage, T0).get('apple').card.reps, 1);
  // Storage cleared by another page empties the book.
  storage.writer = winB;
  storage.clear();
  assert.equal(a.size, 0);
});

test('review log and daily limit are kept beside the book', () => {
  const storage = new MemoryStorage();
  logReview(storage, '2026-12-11');
  logReview(storage, '2026-12-12');
  logReview(storage, '2026-12-12');
  assert.deepEqual(loadLog(storage), { '2026-12-11': 1, '2026-12-12': 2 });
  storage.setItem('qcy.v1.book.log', '{"days": {"yesterday": 3, "2026-12-10": -1, "2026-12-09": 4}}');
  assert.deepEqual(loadLog(storage), { '2026-12-09': 4 });
  const cases = [[null, 20], ['{"dailyNew": 35}', 35], ['{"dailyNew": 0}', 0], ['{"dailyNew": -3}', 20], ['oops', 20]];
  for (const [stored, limit] of cases) {
    const s = new MemoryStorage(stored === null ? {} : { 'qcy.v1.book.settings': stored });
    assert.equal(loadSettings(s).dailyNew, limit, String(stored));
  }
  saveSettings(storage, { dailyNew: 40 });
  assert.equal(loadSettings(storage).dailyNew, 40);
});
