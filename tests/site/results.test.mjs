// The test results the learning loop reads: the history of every result
// and the last result each test page keeps, counted once each.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { addResult, HISTORY_KEY, loadResults } from '../../site/www/js/history.js';
import { allResults, latestEstimate } from '../../site/www/js/results.js';
import { MemoryStorage } from './support/memory-storage.mjs';

const day = (d) => Date.UTC(2026, 11, d, 10);
const kept = (test, d, estimate) => ({ test, date: new Date(day(d)).toISOString(), estimate, lo: estimate - 300, hi: estimate + 300, asked: 50 });
const last = (d, words) => JSON.stringify({ time: day(d), words, low: words - 200, high: words + 200, bands: [] });

test('every result once, oldest first, with the latest estimate', () => {
  const cases = [
    // [name, stored, estimates oldest first, latest]
    ['nothing', {}, [], null],
    ['history only', { [HISTORY_KEY]: JSON.stringify([kept('quick', 1, 2000), kept('slow', 3, 2600)]) }, [2000, 2600], 2600],
    ['last results only', { 'qcy.vocab.slow.last': last(5, 3100), 'qcy.vocab.quick.last': last(2, 2500) }, [2500, 3100], 3100],
    ['a last result also in the history counts once', { [HISTORY_KEY]: JSON.stringify([kept('slow', 5, 3100)]),
      'qcy.vocab.slow.last': last(5, 3100) }, [3100], 3100],
    ['corrupt history, the last results still count', { [HISTORY_KEY]: '[{"test":', 'qcy.vocab.quick.last': last(2, 2500) }, [2500], 2500],
    ['foreign entries in the history are left out', { [HISTORY_KEY]: JSON.stringify([{ test: 'iq', date: 'x', estimate: 1 },
      kept('quick', 4, 1800)]) }, [1800], 1800],
  ];
  for (const [name, stored, estimates, latest] of cases) {
    const storage = new MemoryStorage(stored);
    assert.deepEqual(allResults(storage).map((r) => r.estimate), estimates, name);
    assert.equal(latestEstimate(storage), latest, name);
  }
  assert.deepEqual(allResults(null), []);
});

test('the history keeps what is added, at most 500', () => {
  const storage = new MemoryStorage();
  for (let i = 0; i < 505; i++) addResult(storage, kept('quick', 1 + (i % 28), 1000 + i));
  const all = loadResults(storage);
  assert.equal(all.length, 500);
  assert.equal(all[0].estimate, 1005);
  assert.equal(all[499].estimate, 1504);
});
