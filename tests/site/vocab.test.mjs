// The vocabulary estimators on the committed word data, driven by simulated
// learners whose true vocabulary is known, and the rules for items, wrong
// choices, the study list, exam lists and the result history. The large
// calibration runs are in vocab-sim.test.mjs.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import {
  LEVEL_LISTS, QUICK_LENGTH, QUICK_MIN, SLOW_LENGTH, SLOW_MIN, answerQuick, answerSlow, buildBank, distractorAllowed, distractorsFor,
  estimateQuick, estimateSlow, formatWords, levelShares, levelText, makeRandom, newQuickState, newSlowState,
  nextQuickItem, nextSlowItem, posteriorFor, studySelection,
} from '../../site/www/js/vocab.js';
import { UNFIT_WORDS } from '../../site/www/js/unfit-words.js';
import { HISTORY_KEY, addResult, loadResults } from '../../site/www/js/history.js';
import { makeLearner, median, runQuick as simQuick, runSlow as simSlow } from './sim-learners.mjs';

const data = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'site', 'www', 'data');
const read = (f) => JSON.parse(readFileSync(join(data, f), 'utf8'));
const wordsData = read('words.json');
const nonwordsData = read('nonwords.json');
const bank = buildBank(wordsData, nonwordsData);

// Runs a whole quick test; `respond(item)` says 认识 (true) or 不认识.
function runQuick(seed, respond) {
  const state = newQuickState(seed);
  for (let it = nextQuickItem(bank, state); it; it = nextQuickItem(bank, state)) answerQuick(state, respond(it));
  return state;
}

function runSlow(seed, respond, b = bank) {
  const state = newSlowState(b, seed);
  for (let it = nextSlowItem(b, state); it; it = nextSlowItem(b, state)) answerSlow(state, respond(it));
  return state;
}

const knowsUpTo = (n) => (it) => it.real && it.rank <= n;

// The word data with columns set by `fill(column, word, rank)`: a column the
// data already carries is replaced, a missing one added, so a test states
// exactly the values it reasons about whatever the committed data holds.
function withColumns(columns, fill) {
  const names = Object.keys(columns);
  const cols = wordsData.columns.concat(names.filter((c) => !wordsData.columns.includes(c)));
  const at = Object.fromEntries(cols.map((c, i) => [c, i]));
  const rows = wordsData.rows.map((row, i) => {
    const out = row.slice();
    for (const c of names) out[at[c]] = fill(c, row[wordsData.columns.indexOf('word')], i + 1);
    return out;
  });
  return { source: wordsData.source, columns: cols, rows };
}

// The word data without some columns, as older data came.
function withoutColumns(names) {
  const keep = wordsData.columns.map((c, i) => [c, i]).filter(([c]) => !names.includes(c));
  return { source: wordsData.source, columns: keep.map(([c]) => c), rows: wordsData.rows.map((row) => keep.map(([, i]) => row[i])) };
}

test('quick test: an honest learner who knows every word up to rank N gets N within 10 %', () => {
  for (const n of [800, 2000, 4000, 7000, 11000, 15000]) {
    for (const seed of [1, 2]) {
      const state = runQuick(seed, knowsUpTo(n));
      assert.ok(state.done);
      assert.ok(state.answers.length >= QUICK_MIN && state.answers.length <= QUICK_LENGTH, `${state.answers.length} items`);
      const e = estimateQuick(bank, state.answers);
      assert.equal(e.asked, state.answers.length);
      assert.ok(Math.abs(e.words - n) <= 0.1 * n, `N=${n} seed ${seed}: estimated ${e.words}`);
      assert.ok(e.low <= e.words && e.words <= e.high, `N=${n}: ${e.low}–${e.high}`);
      assert.ok(!e.unreliable && !e.cautious, `N=${n}: honest answers flagged`);
    }
  }
});

test('quick test: about a third made-up words, spread out, never repeated, only trusted real words', () => {
  for (const seed of [3, 4, 5]) {
    const state = runQuick(seed, (it) => it.real && it.rank <= 2500 && it.rank % 3 !== 0);
    const n = state.answers.length;
    const made = state.answers.filter((a) => !a.real);
    assert.ok(made.length / n >= 0.28 && made.length / n <= 0.36, `${made.length} of ${n}`);
    assert.ok(made.every((a) => bank.nonwords.includes(a.word) && !bank.byWord.has(a.word)));
    assert.equal(new Set(state.answers.map((a) => a.word)).size, n, 'an item came twice');
    assert.ok(state.answers[0].real && state.answers[1].real, 'starts with real words');
    // No stretch of six items without a made-up word after the first two.
    for (let i = 2; i + 6 <= n; i++) assert.ok(state.answers.slice(i, i + 6).some((a) => !a.real), `gap at ${i}`);
    for (const a of state.answers.filter((x) => x.real)) {
      const it = bank.byWord.get(a.word);
      assert.ok(it.sure && !it.unfit && !it.family, a.word);
    }
  }
});

test('quick test: items go where the estimate is uncertain, and a clear case ends early', () => {
  // After the opening, a learner who knows 3 000 words is asked mostly
  // around rank 3 000, not about the first few hundred words.
  const state = runQuick(4, knowsUpTo(3000));
  const later = state.answers.slice(12).filter((a) => a.real);
  const around = later.filter((a) => a.rank > 1000 && a.rank <= 9000).length;
  assert.ok(around >= later.length * 0.6, `${around} of ${later.length} near the edge`);
  // A learner as clear-cut as this needs fewer than all items; a noisy one all.
  assert.ok(state.answers.length < QUICK_LENGTH, `${state.answers.length} items`);
  const random = makeRandom(9);
  const noisy = runQuick(9, (it) => (it.real ? random() < 0.5 : random() < 0.3));
  assert.equal(noisy.answers.length, QUICK_LENGTH);
});

test('quick test: yes to everything is flagged and says nothing; no to everything is near zero', () => {
  // 认识 to every word, real or made up, tells nothing about the size.
  const yes = estimateQuick(bank, runQuick(5, () => true).answers);
  assert.ok(yes.unreliable && !yes.informative, `${yes.low}–${yes.high}`);
  const no = estimateQuick(bank, runQuick(5, () => false).answers);
  assert.ok(!no.unreliable && no.informative);
  assert.ok(no.words < 0.03 * bank.total, `estimated ${no.words}`);
  // Someone who knows 5 000 words but also claims the made-up words is
  // flagged, and the range allows for what the claims say about the rest.
  const honest = estimateQuick(bank, runQuick(6, knowsUpTo(5000)).answers);
  const liar = estimateQuick(bank, runQuick(6, (it) => !it.real || it.rank <= 5000).answers);
  assert.ok(liar.unreliable && !honest.unreliable);
  assert.ok(liar.low < honest.low && liar.high / liar.low > honest.high / honest.low, `${liar.low}–${liar.high}`);
});

test('quick test: the bias seen on made-up words discounts 认识 on real words', () => {
  // Same answers on real words; claiming made-up words lowers the estimate.
  const base = runQuick(8, knowsUpTo(3000)).answers;
  const honest = estimateQuick(bank, base);
  const claimed = base.map((a, i) => (!a.real && i % 2 === 0 ? { ...a, yes: true } : a));
  const guesser = estimateQuick(bank, claimed);
  assert.ok(guesser.nonwordsClaimed > 0);
  assert.ok(guesser.habit > honest.habit + 0.05, `${honest.habit} → ${guesser.habit}`);
  assert.ok(guesser.words < honest.words, `${honest.words} → ${guesser.words}`);
  // The bias's own uncertainty widens the range.
  assert.ok(guesser.high / guesser.low > honest.high / honest.low);
});

test('quick test: a learner who says 不认识 to common words is told the result is a lower bound', () => {
  const random = makeRandom(31);
  const cautious = estimateQuick(bank, runQuick(31, (it) => it.real && it.rank <= 5000 && random() >= 0.3).answers);
  assert.ok(cautious.cautious, `caution ${cautious.caution}`);
  const honest = estimateQuick(bank, runQuick(31, knowsUpTo(5000)).answers);
  assert.ok(!honest.cautious, `caution ${honest.caution}`);
});

test('quick test: the range narrows as answers come in', () => {
  const random = makeRandom(7);
  const state = runQuick(7, (it) => it.real && random() < 1 / (1 + (it.rank / 5000) ** 3));
  const widths = [10, 25, state.answers.length].map((k) => {
    const e = estimateQuick(bank, state.answers.slice(0, k));
    return e.high / e.low;
  });
  assert.ok(widths[0] > widths[1] && widths[1] > widths[2], widths.join(' > '));
});

test('detailed test: up to 120 items, four different choices each, and never a right answer among the wrong ones', () => {
  const state = runSlow(11, (it) => (it.rank <= 4000 ? it.answer : null));
  assert.ok(state.items.length >= 40 && state.items.length <= SLOW_LENGTH, `${state.items.length} items`);
  assert.equal(state.answers.length, state.items.length);
  for (const it of state.items) {
    const item = bank.byWord.get(it.word);
    assert.ok(item.sure && !item.unfit, it.word);
    assert.equal(it.choices.length, 4);
    assert.equal(new Set(it.choices).size, 4, `${it.word}: ${it.choices}`);
    assert.ok(it.choices.includes(item.meanings[0]));
    assert.equal(it.ipa, item.ipa);
  }
});

test('wrong choices: never a meaning of the item, the same part of speech, no unfit word, never twice in a test', () => {
  // A bank whose parts of speech are known, as the richer data gives them:
  // here from a small table, the rest left without.
  const posOf = { happy: 'adj.', glad: 'adj.', big: 'adj.', large: 'adj.', begin: 'v.', start: 'v.', car: 'n.', house: 'n.' };
  const b = buildBank(withColumns({ pos: 1 }, (c, word) => (posOf[word] ? [posOf[word]] : [])), nonwordsData);
  const cases = [
    // item, the other word, allowed, why
    ['happy', 'glad', false, 'they translate each other (near)'],
    ['happy', 'big', true, 'same part of speech, unrelated'],
    ['happy', 'car', false, 'another part of speech'],
    ['begin', 'start', false, 'a shared meaning'],
    ['begin', 'house', false, 'another part of speech'],
    ['house', 'car', true, 'both nouns'],
    ['i', 'brother', false, 'linked to the item in the dictionary (near)'],
  ];
  for (const [w, o, allowed, why] of cases) {
    const item = b.byWord.get(w);
    const other = b.byWord.get(o);
    if (!item || !other) continue;
    assert.equal(distractorAllowed(item, other), allowed, `${w} / ${o}: ${why}`);
  }
  // Unfit words are never offered and never asked.
  const unfit = [...UNFIT_WORDS].map((w) => bank.byWord.get(w)).filter(Boolean);
  assert.ok(unfit.length > 20);
  const unfitMeanings = new Set(unfit.map((u) => u.meanings[0]));
  for (const u of unfit) {
    assert.ok(u.unfit && !bank.pool.includes(u) && !bank.sure.includes(u), u.word);
    assert.equal(distractorAllowed(bank.byWord.get('house'), u), false, u.word);
  }
  // Whole tests: no wrong choice comes twice, none is a meaning of its item,
  // none is an unfit word's meaning unless another fit word shares it.
  for (const seed of [41, 42, 43]) {
    const state = runSlow(seed, (it) => (it.rank <= 6000 ? it.answer : null));
    const wrong = state.items.flatMap((it) => it.choices.filter((c) => c !== it.answer));
    assert.equal(new Set(wrong).size, wrong.length, `seed ${seed}: a wrong choice came twice`);
    for (const it of state.items) {
      const item = bank.byWord.get(it.word);
      for (const c of it.choices.filter((x) => x !== it.answer)) {
        assert.ok(!item.meanings.some((m) => m.includes(c) || c.includes(m)), `${it.word}: ${c}`);
        const from = bank.sure.filter((o) => o.meanings[0] === c);
        assert.ok(from.length > 0, `${c} is no trusted word's meaning`);
        assert.ok(!unfitMeanings.has(c) || from.some((o) => !o.unfit), `${it.word}: ${c} is unfit`);
        assert.ok(from.some((o) => !item.near.includes(o.word)), `${it.word}: ${c} is linked to it`);
      }
    }
  }
  // Similar frequency: wrong choices come from words near the item's rank.
  const random = makeRandom(12);
  const item = bank.byWord.get('temperature');
  // A meaning may be the first of several words (自由: freedom and liberty);
  // one of them is the word it was drawn from.
  const near = (o) => o.rank >= item.rank / 1.5 && o.rank <= item.rank * 1.5;
  for (const zh of distractorsFor(bank, item, random)) {
    const from = bank.sure.filter((o) => o.meanings[0] === zh);
    assert.ok(from.some(near), `${zh}: ranks ${from.map((o) => o.rank).join(' ')} for ${item.rank}`);
  }
});

test('detailed test: honest learners, guessers and the guessing correction', () => {
  const guess = (seed) => {
    const random = makeRandom(seed);
    return (it) => it.choices[Math.floor(random() * 4)];
  };
  const cases = [
    // name, respond, expected vocabulary, tolerance
    ['knows 1 500, says 不知道 otherwise', (it) => (it.rank <= 1500 ? it.answer : null), 1500, 0.15],
    ['knows 4 000, says 不知道 otherwise', (it) => (it.rank <= 4000 ? it.answer : null), 4000, 0.1],
    ['knows 9 000, says 不知道 otherwise', (it) => (it.rank <= 9000 ? it.answer : null), 9000, 0.1],
  ];
  for (const [name, respond, n, tol] of cases) {
    const state = runSlow(21, respond);
    const e = estimateSlow(bank, state.answers);
    assert.ok(Math.abs(e.words - n) <= tol * n, `${name}: estimated ${e.words}`);
    assert.ok(e.low <= e.words && e.words <= e.high);
    assert.equal(e.asked, state.answers.length);
  }
  // A guesser's lucky answers make one run swing widely; the correction for
  // guessing must hold on average: five learners who know 4 000 words and
  // guess otherwise, each with tests and guesses of their own.
  const guessers = [21, 27, 28, 29, 30].map((seed, k) => {
    const g = guess(13 + k);
    const e = estimateSlow(bank, runSlow(seed, (it) => (it.rank <= 4000 ? it.answer : g(it))).answers);
    assert.ok(e.low <= e.words && e.words <= e.high);
    return e.words;
  });
  const mean = guessers.reduce((a, b) => a + b, 0) / guessers.length;
  assert.ok(Math.abs(mean - 4000) <= 0.15 * 4000, `knows 4 000, guesses otherwise: estimated ${guessers.join(', ')}`);
  const dontKnow = estimateSlow(bank, runSlow(22, () => null).answers);
  assert.ok(dontKnow.words < 0.03 * bank.total, `all 不知道: ${dontKnow.words}`);
  const random = estimateSlow(bank, runSlow(23, guess(24)).answers);
  assert.ok(random.words < 0.05 * bank.total, `pure guessing: ${random.words}`);
  // The missed words, for the study list.
  const partial = estimateSlow(bank, runSlow(25, (it) => (it.rank <= 3000 ? it.answer : null)).answers);
  assert.ok(partial.missed.length > 0);
  assert.ok(partial.missed.every((w) => bank.byWord.get(w).rank > 3000));
});

test('detailed test: the range narrows as answers come in', () => {
  const state = runSlow(26, (it) => (it.rank <= 5000 ? it.answer : null));
  const n = state.answers.length;
  const widths = [15, 35, n].map((k) => {
    const e = estimateSlow(bank, state.answers.slice(0, k));
    return e.high / e.low;
  });
  assert.ok(widths[0] > widths[1] && widths[1] > widths[2], widths.join(', '));
});

test('learners of a few hundred words: both tests ask at least their minimum, never a word or a meaning twice', () => {
  // Near the top of the list every detailed item uses up three neighbours
  // as wrong choices; a test must then look further out for its items, not
  // give up below its minimum.
  const cases = [
    // test, learner model, words known
    ['slow', 'sharp', 100], ['slow', 'sharp', 200], ['slow', 'sharp', 300],
    ['slow', 'logistic s=1.5', 100], ['slow', 'logistic s=1.5', 300],
    ['slow', 'logistic s=4', 100], ['slow', 'logistic s=4', 200], ['slow', 'logistic s=4', 300],
    ['slow', 'guesser 15 %', 150], ['slow', 'guesser 15 %', 250],
    ['slow', 'cautious 15 %', 150], ['slow', 'cautious 15 %', 250],
    ['quick', 'sharp', 100], ['quick', 'logistic s=4', 200], ['quick', 'guesser 15 %', 300],
  ];
  const ratios = { quick: [], slow: [] };
  let seed = 7001;
  for (const [kind, model, n] of cases) {
    for (let k = 0; k < 3; k++, seed++) {
      const learner = makeLearner(bank, model, n, seed);
      const { state, estimate } = kind === 'quick' ? simQuick(bank, learner, seed) : simSlow(bank, learner, seed);
      const what = `${kind} ${model} ${n} (seed ${seed})`;
      const [min, max] = kind === 'quick' ? [QUICK_MIN, QUICK_LENGTH] : [SLOW_MIN, SLOW_LENGTH];
      assert.ok(state.done && state.answers.length >= min && state.answers.length <= max, `${what}: ${state.answers.length} items`);
      assert.equal(estimate.asked, state.answers.length);
      assert.equal(new Set(state.answers.map((a) => a.word)).size, state.answers.length, `${what}: a word came twice`);
      if (kind === 'slow') {
        const shown = state.items.flatMap((it) => it.choices);
        assert.equal(new Set(shown).size, shown.length, `${what}: a meaning was shown twice`);
      }
      if (model !== 'logistic s=1.5') ratios[kind].push(estimate.words / learner.truth);
    }
  }
  // Items further from the learner's edge must not cost the estimate: over
  // these learners (a gradual learner of a hundred words is too noisy to
  // count here) the median stays within 10 % of the truth.
  for (const kind of ['quick', 'slow']) {
    const m = median(ratios[kind]);
    assert.ok(Math.abs(m - 1) <= 0.1, `${kind}: median estimate / truth ${m.toFixed(3)}`);
  }
});

test('study list: missed words from the commonest to a little above the estimate, the rare tail on request', () => {
  const cases = [
    // estimate, missed words (by rank), frontier (by rank), rest (by rank)
    [3000, [9000, 120, 3500, 2800, 4400, 15000], [120, 2800, 3500, 4400], [9000, 15000]],
    [8000, [13000, 9000, 7000], [7000, 9000], [13000]],
    [500, [1900, 2100, 400], [400, 1900], [2100]],
    [5000, [], [], []],
  ];
  const byRank = (r) => bank.sure[bank.sure.findIndex((o) => o.rank >= r)];
  for (const [estimate, missed, frontier, rest] of cases) {
    const words = missed.map((r) => byRank(r).word);
    const sel = studySelection(bank, words, estimate);
    assert.deepEqual(sel.frontier.map((it) => it.word), frontier.map((r) => byRank(r).word), `estimate ${estimate}`);
    assert.deepEqual(sel.rest.map((it) => it.word), rest.map((r) => byRank(r).word), `estimate ${estimate}`);
    assert.ok(sel.frontier.every((it) => it.meanings.length && typeof it.ipa === 'string'));
  }
});

test('items: words decodable from a more frequent family member are never asked', () => {
  const family = new Map([['unhappy', 'happy'], ['quickly', 'quick'], ['seacoast', 'coast'], ['kindness', 'kind']]);
  const b = buildBank(withColumns({ family: 1 }, (c, word) => family.get(word) ?? ''), nonwordsData);
  const none = buildBank(withColumns({ family: 1 }, () => ''), nonwordsData);
  const excluded = [...family.keys()].filter((w) => b.byWord.get(w)?.sure);
  assert.ok(excluded.length > 0);
  for (const w of excluded) assert.ok(!b.pool.includes(b.byWord.get(w)), w);
  assert.equal(b.pool.length, none.pool.length - excluded.length);
  // Still offered as a wrong choice elsewhere: only asking them misleads.
  assert.ok(b.sure.includes(b.byWord.get(excluded[0])));
  // The committed data: every fit trusted word is asked unless it names a
  // family, and whole tests never ask one that does.
  const familyWords = bank.sure.filter((it) => it.family);
  assert.deepEqual(bank.pool, bank.sure.filter((it) => !it.family));
  if (wordsData.columns.includes('family')) assert.ok(familyWords.length > 0, 'the data names no family');
  for (const seed of [61, 62]) {
    const quick = runQuick(seed, knowsUpTo(12000)).answers.filter((a) => a.real);
    const slow = runSlow(seed, (it) => (it.rank <= 12000 ? it.answer : null)).items;
    for (const a of quick.concat(slow)) assert.equal(bank.byWord.get(a.word).family, '', a.word);
  }
});

test('levels: the share of each exam list the learner knows, from the list itself', () => {
  // Lists as the richer data carries them: here the commonest trusted words
  // of each size, and one list of rare words.
  const size = { zk: 1500, gk: 3500, cet4: 4500, cet6: 6500, ky: 5500, toefl: 9000, ielts: 8000 };
  const b = buildBank(withColumns({ tags: 1 }, (c, word, rank) => Object.keys(size).filter((t) => (
    t === 'toefl' ? rank > 6000 && rank <= 15000 : rank <= size[t])).concat(rank % 2 ? ['ox3000'] : [])), nonwordsData);
  assert.deepEqual(Object.keys(b.lists), LEVEL_LISTS.map((l) => l.tag));
  const state = newQuickState(51);
  for (let it = nextQuickItem(b, state); it; it = nextQuickItem(b, state)) answerQuick(state, it.real && it.rank <= 4500);
  const levels = levelShares(b, posteriorFor('quick', state.answers));
  const share = Object.fromEntries(levels.map((l) => [l.tag, l.share]));
  assert.deepEqual(levels.map((l) => l.name), ['中考', '高考', '四级', '六级', '考研', '托福', '雅思']);
  assert.ok(share.zk > 0.95 && share.gk > 0.9, JSON.stringify(share));
  assert.ok(share.cet4 > 0.75 && share.cet4 < 0.97, `四级 ${share.cet4}`);
  assert.ok(share.cet6 < share.cet4 && share.ky < share.cet4 && share.ky > share.cet6);
  assert.ok(share.toefl < 0.1, `rare list ${share.toefl}`);
  assert.equal(levelText({ name: '四级', share: 0.784 }), '四级词汇约认识 78 %');
  // Without the column (older data) there is nothing to state.
  const untagged = buildBank(withoutColumns(['tags']), nonwordsData);
  assert.deepEqual(levelShares(untagged, posteriorFor('quick', state.answers)), []);
  assert.deepEqual(estimateQuick(untagged, state.answers).levels, []);
});

test('levels: on the committed lists, a learner who knows every word up to rank N is told the share of each list up to N', () => {
  if (!wordsData.columns.includes('tags')) return;
  for (const n of [2500, 6000]) {
    const state = runQuick(71, knowsUpTo(n));
    const levels = estimateQuick(bank, state.answers).levels;
    assert.deepEqual(levels.map((l) => l.tag), LEVEL_LISTS.map((l) => l.tag).filter((t) => bank.lists[t].length));
    assert.ok(levels.length >= 5, `${levels.length} lists`);
    for (const l of levels) {
      const ranks = bank.lists[l.tag];
      const truth = ranks.filter((r) => r <= n).length / ranks.length;
      assert.equal(l.words, ranks.length);
      assert.ok(Math.abs(l.share - truth) <= 0.05, `N=${n} ${l.name}: ${l.share.toFixed(3)} for ${truth.toFixed(3)}`);
    }
  }
});

test('wording: rounded estimates', () => {
  const cases = [[4213, '4\u2009200'], [987, '1\u2009000'], [12340, '12\u2009500'], [430, '450'], [0, '0']];
  for (const [n, text] of cases) assert.equal(formatWords(n), text, String(n));
});

test('result history: appended in order, at most 500, and never thrown on by foreign data', () => {
  const memory = () => {
    const m = new Map();
    return { getItem: (k) => (m.has(k) ? m.get(k) : null), setItem: (k, v) => m.set(k, String(v)), map: m };
  };
  const good = { test: 'quick', date: '2026-12-01T10:00:00.000Z', estimate: 3100, lo: 2700, hi: 3600, asked: 44 };
  const s = memory();
  assert.deepEqual(loadResults(s), []);
  assert.ok(addResult(s, good));
  assert.ok(addResult(s, { ...good, test: 'slow', date: '2026-12-02T10:00:00.000Z', asked: 90 }));
  assert.deepEqual(loadResults(s).map((r) => r.test), ['quick', 'slow']);
  assert.deepEqual(loadResults(s)[0], good);
  assert.ok(!addResult(s, { ...good, test: 'other' }));
  assert.ok(!addResult(s, { ...good, estimate: NaN }));
  for (let i = 0; i < 520; i++) addResult(s, { ...good, estimate: i });
  const all = loadResults(s);
  assert.equal(all.length, 500);
  assert.equal(all[499].estimate, 519);
  const cases = [
    // stored text, results read
    ['not json', 0],
    ['{"a":1}', 0],
    ['null', 0],
    [JSON.stringify([good, { ...good, date: 'yesterday' }, 7, null, { ...good, lo: '1' }]), 1],
  ];
  for (const [text, count] of cases) {
    const t = memory();
    t.setItem(HISTORY_KEY, text);
    assert.equal(loadResults(t).length, count, text);
    assert.ok(addResult(t, good));
    assert.equal(loadResults(t).length, count + 1, text);
  }
  const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); } };
  assert.deepEqual(loadResults(broken), []);
  assert.equal(addResult(broken, good), false);
  assert.deepEqual(loadResults(undefined), []);
});
