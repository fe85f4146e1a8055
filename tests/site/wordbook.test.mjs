// The word book over the page's storage: adding, removing, marking known,
// migrating older data, surviving corrupt or foreign values, and two pages
// writing one after another.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  BOOK_VERSION, bucketKey, bucketOf, BUCKETS, checkSummary, formatBucket, loadLog, loadSettings, logReview, META_KEY, OLD_GAME_KEY,
  openBook, readSummary, saveSettings, SUMMARY_KEY, summaryWork, watchBook, writeSummary,
} from '../../site/www/js/wordbook.js';
import { State, todaysWork } from '../../site/www/js/scheduler.js';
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

// ---- the summary the review page's first card comes from ----

const H = 3600000;
const D = 24 * H;
const card = (due, state, reps = 1) => ({ due, stability: 3, difficulty: 5, elapsed: 1, scheduled: 2, reps, lapses: 0, state, steps: 0, last: due - D });
// A book of n words: new ones, cards being learnt and cards in review due
// from two weeks ago to two weeks ahead, some known, some first reviewed today.
const mixedBook = (n, seed) => Array.from({ length: n }, (_, i) => {
  const k = (i * 7919 + seed * 104729) % 997;
  const word = `w${seed}x${i}`;
  if (k % 4 === 0) return entry(word, { added: T0 - k * 60000, source: 'dict' });
  const state = k % 4 === 1 ? State.Learning : State.Review;
  const due = T0 + ((k * 3301) % (28 * D)) - 14 * D + (k % 7) * 60000;
  return entry(word, { card: card(due, state), known: k % 13 === 0, first: k % 5 === 0 ? T0 - (k % 3) * H : T0 - 10 * D });
});

// What the page shows first: the counts and the head of today's work.
const expected = (entries, now, dailyNew) => {
  const w = todaysWork(entries, now, dailyNew);
  const head = w.due[0] || w.fresh[0] || null;
  return { size: entries.length, due: w.due.length, fresh: w.fresh.length, first: head ? head.word : null };
};
const glance = (storage, now, dailyNew) => {
  const s = summaryWork(readSummary(storage, now), now, dailyNew);
  return s && { size: s.size, due: s.due, fresh: s.fresh, first: s.first ? s.first.word : null };
};

test('the summary gives the counts and first card today\'s work gives, at any later time', async () => {
  const books = [
    ['empty', []],
    ['new words only', [entry('b', { added: T0 + 1 }), entry('a', { added: T0 + 1 }), entry('c', { added: T0 - 5 })]],
    ['one learning card due soon', [entry('soon', { card: card(T0 + 10 * 60000, State.Learning), first: T0 })]],
    ['review card due tonight before a learning card due later', [
      entry('tonight', { card: card(T0 + 6 * H, State.Review), first: T0 - 9 * D }),
      entry('learning', { card: card(T0 + 30 * 60000, State.Learning), first: T0 })]],
    ['all known', [entry('k', { known: true, card: card(T0 - D, State.Review) }), entry('j', { known: true })]],
    ['a mixed book of 300', mixedBook(300, 1)],
    ['a mixed book of 2000', mixedBook(2000, 2)],
  ];
  const times = [0, 1, 15 * 60000, 5 * H, 21 * H, D, 3 * D + 2 * H, 30 * D];
  for (const [name, entries] of books) {
    const storage = new MemoryStorage(storedBook(entries));
    const book = openBook(storage, T0);
    writeSummary(storage, book, T0);
    for (const dt of times) {
      for (const dailyNew of [0, 3, 20]) {
        assert.deepEqual(glance(storage, T0 + dt, dailyNew), expected(book.entries(), T0 + dt, dailyNew), `${name}, +${dt} ms, ${dailyNew} new a day`);
      }
    }
    // Nothing is taken from a summary made after the time asked about.
    assert.equal(glance(storage, T0 - 1, 20), null, name);
  }
});

test('every change to the book keeps the summary true', async () => {
  const storage = new MemoryStorage(storedBook(mixedBook(200, 3)));
  const book = openBook(storage, T0);
  const steps = [
    ['add', () => book.add('zebra', 'dict', T0 - D)],
    ['add a list', () => book.addAll(['yak', 'xylophone', 'wren'], 'plan', T0 - 2 * D)],
    ['review the first card', () => {
      const first = todaysWork(book.entries(), T0, 20).due[0];
      book.setCard(first.word, card(T0 + 5 * D, State.Review, 2), T0);
    }],
    ['mark known', () => book.markKnown('zebra')],
    ['remove', () => book.remove('yak')],
    ['remove a due card', () => book.remove(todaysWork(book.entries(), T0, 20).due[0].word)],
  ];
  for (const [name, change] of steps) {
    change();
    await Promise.resolve();
    // Written as the change was made, at the clock's time.
    const now = Date.now();
    assert.ok(checkSummary(book, now), `${name}: the stored summary is the book's`);
    assert.deepEqual(glance(storage, now, 20), expected(book.entries(), now, 20), name);
  }
});

test('a stale, corrupt or missing summary is never taken over the book', () => {
  const entries = mixedBook(300, 4);
  const stale = (storage) => {
    // Another summary: the one of a book without its first due card.
    const book = openBook(storage, T0);
    const first = todaysWork(book.entries(), T0, 20).due[0].word;
    const other = openBook(new MemoryStorage(storedBook(entries.filter((e) => e.word !== first))), T0);
    writeSummary(storage, other, T0);
  };
  const cases = [
    // [name, what is done to the stored summary, whether readSummary still takes it]
    ['missing', (s) => s.removeItem(SUMMARY_KEY), false],
    ['not JSON', (s) => s.setItem(SUMMARY_KEY, '{"v":1,"at":'), false],
    ['another version', (s) => s.setItem(SUMMARY_KEY, s.getItem(SUMMARY_KEY).replace('"v":1', '"v":7')), false],
    ['due times out of order', (s) => {
      const v = JSON.parse(s.getItem(SUMMARY_KEY));
      v.review.reverse();
      s.setItem(SUMMARY_KEY, JSON.stringify(v));
    }, false],
    ['a due time that is no number', (s) => s.setItem(SUMMARY_KEY, s.getItem(SUMMARY_KEY).replace(/"review":\[\d+/, '"review":["x"')), false],
    ['next card not the earliest due', (s) => {
      const v = JSON.parse(s.getItem(SUMMARY_KEY));
      v.next[0][5][0] += 1;
      s.setItem(SUMMARY_KEY, JSON.stringify(v));
    }, false],
    ['from the future', (s) => s.setItem(SUMMARY_KEY, s.getItem(SUMMARY_KEY).replace(/"at":\d+/, `"at":${T0 + D}`)), false],
    ['stale but whole', stale, true],
  ];
  for (const [name, spoil, readable] of cases) {
    const storage = new MemoryStorage(storedBook(entries));
    const book = openBook(storage, T0);
    writeSummary(storage, book, T0);
    spoil(storage);
    assert.equal(readSummary(storage, T0) !== null, readable, `${name}: read`);
    // The page reads the book and puts the summary right.
    assert.equal(checkSummary(openBook(storage, T0), T0), false, `${name}: found wrong`);
    assert.ok(checkSummary(openBook(storage, T0), T0), `${name}: written again`);
    assert.deepEqual(glance(storage, T0, 20), expected(book.entries(), T0, 20), name);
    // The book itself lost nothing.
    assert.deepEqual(words(openBook(storage, T0)), words(book), name);
  }
});
