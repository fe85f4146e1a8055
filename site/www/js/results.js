// The learner's test results as the learning loop uses them: every result
// kept by history.js, plus the last result each test page keeps of its own
// (so results from before the history was kept still count).

import { loadResults } from './history.js';
import { readJSON } from './lib/storage.js';

const LAST = { quick: 'qcy.vocab.quick.last', slow: 'qcy.vocab.slow.last' };

// [{test, date, estimate, lo, hi}], oldest first.
export function allResults(storage) {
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
