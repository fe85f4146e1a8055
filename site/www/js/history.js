// Every vocabulary test result, oldest first, in the page's storage.
export const HISTORY_KEY = 'qcy.v1.results';
const MAX = 500;

function valid(r) {
  return r && typeof r === 'object' && (r.test === 'quick' || r.test === 'slow') && typeof r.date === 'string'
    && !Number.isNaN(Date.parse(r.date)) && Number.isFinite(r.estimate);
}

export function loadResults(storage = globalThis.localStorage) {
  try {
    const v = JSON.parse(storage.getItem(HISTORY_KEY));
    return Array.isArray(v) ? v.filter(valid) : [];
  } catch {
    return [];
  }
}

export function addResult(storage, result) {
  const all = [...loadResults(storage), result].slice(-MAX);
  try {
    storage.setItem(HISTORY_KEY, JSON.stringify(all));
  } catch {
    /* not kept */
  }
}
