// The vocabulary tests' keys in the site's versioned key space, and the move
// of what earlier versions kept under their old keys: nothing a learner had
// is lost, whatever the old and new keys hold.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { PREFIX } from '../../site/www/js/lib/storage.js';
import { allResults } from '../../site/www/js/results.js';
import { VOCAB_KEYS, migrateVocabKeys, oldVocabKey } from '../../site/www/js/vocab-keys.js';
import { MemoryStorage, brokenStorage } from './support/memory-storage.mjs';

const day = (d) => Date.UTC(2026, 11, d, 10);
const last = (d, words) => JSON.stringify({ time: day(d), words, low: words - 200, high: words + 200, bands: [] });
const progress = (answered) => JSON.stringify({ kind: 'slow', seed: 7, items: [], answers: Array(answered).fill({ word: 'x' }), done: false });
const OLD = {
  quickLast: oldVocabKey('quick', 'last'),
  quickProgress: oldVocabKey('quick', 'progress'),
  slowLast: oldVocabKey('slow', 'last'),
  slowProgress: oldVocabKey('slow', 'progress'),
};
const NEW = {
  quickLast: VOCAB_KEYS.quick.last,
  quickProgress: VOCAB_KEYS.quick.progress,
  slowLast: VOCAB_KEYS.slow.last,
  slowProgress: VOCAB_KEYS.slow.progress,
};

test('every key of the tests is in the versioned key space, and none is an old one', () => {
  const keys = Object.values(NEW);
  assert.equal(new Set(keys).size, 4);
  for (const k of keys) assert.ok(k.startsWith(PREFIX), k);
  for (const k of Object.values(OLD)) assert.ok(!k.startsWith(PREFIX) && !keys.includes(k), k);
});

test('old keys move once: nothing lost, corrupt values, both old and new present', () => {
  const corrupt = '{"time": 17';
  const cases = [
    // name, stored before, stored after (every key of the tests and one other)
    ['nothing kept', {}, {}],
    ['old keys only: every value moves as it was',
      { [OLD.quickLast]: last(3, 2500), [OLD.quickProgress]: progress(4), [OLD.slowLast]: last(4, 3100), [OLD.slowProgress]: progress(9) },
      { [NEW.quickLast]: last(3, 2500), [NEW.quickProgress]: progress(4), [NEW.slowLast]: last(4, 3100), [NEW.slowProgress]: progress(9) }],
    ['new keys only: left alone', { [NEW.quickLast]: last(3, 2500), [NEW.slowProgress]: progress(2) },
      { [NEW.quickLast]: last(3, 2500), [NEW.slowProgress]: progress(2) }],
    ['a corrupt old value moves as it was, where nothing is kept yet', { [OLD.slowLast]: corrupt }, { [NEW.slowLast]: corrupt }],
    ['a corrupt old value gives way to a new one that reads', { [OLD.slowLast]: corrupt, [NEW.slowLast]: last(6, 4000) },
      { [NEW.slowLast]: last(6, 4000) }],
    ['an old value that reads replaces a corrupt new one', { [OLD.quickLast]: last(2, 2000), [NEW.quickLast]: '[1,' },
      { [NEW.quickLast]: last(2, 2000) }],
    ['an old value that reads replaces a new one that is no object', { [OLD.quickProgress]: progress(3), [NEW.quickProgress]: 'null' },
      { [NEW.quickProgress]: progress(3) }],
    ['both corrupt: the new one stays', { [OLD.quickLast]: 'x', [NEW.quickLast]: 'y' }, { [NEW.quickLast]: 'y' }],
    ['both last results: the later stays (new later)', { [OLD.slowLast]: last(2, 2000), [NEW.slowLast]: last(8, 3000) },
      { [NEW.slowLast]: last(8, 3000) }],
    ['both last results: the later stays (old later)', { [OLD.slowLast]: last(9, 3300), [NEW.slowLast]: last(8, 3000) },
      { [NEW.slowLast]: last(9, 3300) }],
    ['both tests in progress: the old key was written after the move, by an earlier version',
      { [OLD.quickProgress]: progress(7), [NEW.quickProgress]: progress(20) }, { [NEW.quickProgress]: progress(7) }],
  ];
  for (const [name, before, after] of cases) {
    const storage = new MemoryStorage({ ...before, unrelated: 'kept', [`${PREFIX}results`]: '[]' });
    migrateVocabKeys(storage);
    const want = { ...after, unrelated: 'kept', [`${PREFIX}results`]: '[]' };
    assert.deepEqual(Object.fromEntries(storage.map), want, name);
    // Once is enough: a second run finds nothing to move and changes nothing.
    assert.equal(migrateVocabKeys(storage), 0, name);
    assert.deepEqual(Object.fromEntries(storage.map), want, name);
  }
});

test('storage that refuses to write keeps the old value for the next visit; none at all is no error', () => {
  const storage = new MemoryStorage({ [OLD.slowLast]: last(4, 3100), [OLD.quickLast]: last(2, 2500) });
  storage.setItem = () => { throw new Error('QuotaExceededError'); };
  assert.equal(migrateVocabKeys(storage), 0);
  assert.equal(storage.getItem(OLD.slowLast), last(4, 3100));
  assert.equal(storage.getItem(OLD.quickLast), last(2, 2500));
  delete storage.setItem;
  assert.equal(migrateVocabKeys(storage), 2);
  assert.equal(storage.getItem(NEW.slowLast), last(4, 3100));
  assert.equal(storage.getItem(OLD.slowLast), null);
  assert.equal(migrateVocabKeys(null), 0);
  assert.equal(migrateVocabKeys(brokenStorage), 0);
});

test('the learning loop still counts a last result kept under an old key, and moves it', () => {
  const storage = new MemoryStorage({ [OLD.quickLast]: last(2, 2500), [NEW.slowLast]: last(5, 3100) });
  assert.deepEqual(allResults(storage).map((r) => [r.test, r.estimate]), [['quick', 2500], ['slow', 3100]]);
  assert.equal(storage.getItem(OLD.quickLast), null);
  assert.equal(storage.getItem(NEW.quickLast), last(2, 2500));
});
