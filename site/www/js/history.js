// The learner's vocabulary-test results over time, for the progress chart:
// one list in the page's storage, oldest first, at most MAX_RESULTS.

export const HISTORY_KEY = 'qcy.v1.results';
const MAX_RESULTS = 500;

const finite = (v) => typeof v === 'number' && Number.isFinite(v);

// Only entries that look like ours; anything else in the key (an older
// shape, another program's data, a hand edit) is skipped, never thrown on.
function valid(r) {
  return r && typeof r === 'object' && (r.test === 'quick' || r.test === 'slow') && typeof r.date === 'string'
    && !Number.isNaN(Date.parse(r.date)) && finite(r.estimate) && finite(r.lo) && finite(r.hi) && finite(r.asked);
}

// -> [{test: 'quick'|'slow', date: ISO string, estimate, lo, hi, asked}], oldest first.
export function loadResults(storage = globalThis.localStorage) {
  try {
    const text = storage ? storage.getItem(HISTORY_KEY) : null;
    const list = text ? JSON.parse(text) : [];
    if (!Array.isArray(list)) return [];
    return list.filter(valid).map(({ test, date, estimate, lo, hi, asked }) => ({ test, date, estimate, lo, hi, asked }));
  } catch {
    return [];
  }
}

// Appends a result, keeping the newest MAX_RESULTS. Returns whether it was
// kept (storage can be missing or full).
export function addResult(storage, result) {
  const entry = {
    test: result.test,
    date: result.date ?? new Date().toISOString(),
    estimate: result.estimate,
    lo: result.lo,
    hi: result.hi,
    asked: result.asked,
  };
  if (!valid(entry)) return false;
  const list = loadResults(storage);
  list.push(entry);
  try {
    storage.setItem(HISTORY_KEY, JSON.stringify(list.slice(-MAX_RESULTS)));
    return true;
  } catch {
    return false;
  }
}
