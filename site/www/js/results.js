// The learner's test results as the learning loop uses them: every result
// kept by history.js, plus the last result each test page keeps of its own
// (so results from before the history was kept still count).

import { loadResults } from './history.js';
import { readJSON } from './lib/storage.js';
import { VOCAB_KEYS, migrateVocabKeys } from './vocab-keys.js';

const LAST = { quick: VOCAB_KEYS.quick.last, slow: VOCAB_KEYS.slow.last };

// [{test, date, estimate, lo, hi}], oldest first. A last result an earlier
// version kept under its old key is moved first, so it counts too.
export function allResults(storage) {
  migrateVocabKeys(storage);
  let results = [];
  try {
    results = storage ? loadResults(storage) : [];
  } catch {
    results = [];
  }
  // Whatever the history holds, only well-formed results are drawn.
  const out = (Array.isArray(results) ? results : []).filter((r) => r && (r.test === 'quick' || r.test === 'slow')
    && typeof r.date === 'string' && !Number.isNaN(Date.parse(r.date)) && Number.isFinite(r.estimate)).map((r) => ({ ...r }));
  for (const [test, key] of Object.entries(LAST)) {
    const last = readJSON(storage, key);
    if (!last || !Number.isFinite(last.time) || !Number.isFinite(last.words)) continue;
    const date = new Date(last.time).toISOString();
    // The same result, kept by both, is counted once.
    if (out.some((r) => r.test === test && Math.abs(Date.parse(r.date) - last.time) < 60000)) continue;
    out.push({ test, date, estimate: last.words, lo: last.low, hi: last.high });
  }
  return out.sort((a, b) => Date.parse(a.date) - Date.parse(b.date));
}

export function latestEstimate(storage) {
  const all = allResults(storage);
  return all.length ? all[all.length - 1].estimate : null;
}
