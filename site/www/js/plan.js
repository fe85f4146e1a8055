// 推荐学习: which words to learn next after a test. The most frequent words
// the learner probably does not know are the ones at and just above the
// estimate (words well below it are mostly known, words far above it
// rarely needed yet), so the plan walks the frequency list from just under
// the estimate, commonest first, leaving out words already in the book,
// words with untrusted meanings, and words a learner can decode from a
// commoner word they already know (unhappy from happy: the `family`
// column). An exam list (`tags`) narrows it to that list's words.

export const PLAN_BATCH = 20;
// Where the plan starts, as a share of the estimate.
const START_SHARE = 0.9;

export function planWords(words, estimate, { tag = '', exclude = new Set(), count = PLAN_BATCH } = {}) {
  const e = Number.isFinite(estimate) && estimate > 0 ? estimate : 0;
  const start = Math.max(1, Math.round(e * START_SHARE));
  const knownRoot = (w) => {
    if (!w.family) return false;
    const root = words.byWord.get(w.family);
    return Boolean(root) && root.rank < start;
  };
  const chosen = [];
  for (let i = start - 1; i < words.list.length && chosen.length < count; i++) {
    const w = words.list[i];
    if (!w.sure || !w.meanings.length || exclude.has(w.word)) continue;
    if (tag && !w.tags.includes(tag)) continue;
    if (knownRoot(w)) continue;
    chosen.push(w);
  }
  return chosen;
}

// Which quick-test words answered 不认识 are worth offering: real words
// near the learner's level (up to twice the estimate), not far beyond it.
export function nearLevel(words, ranked, estimate) {
  const limit = Math.max(1000, 2 * (Number.isFinite(estimate) ? estimate : 0));
  return ranked.filter((w) => {
    const found = words.byWord.get(w);
    return found && found.rank <= limit;
  });
}
