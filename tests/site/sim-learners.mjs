// Simulated learners for the vocabulary tests, whose true vocabulary is
// known: shared by the simulation suite (vocab-sim.test.mjs) and the
// calibration tool (tools/vocab-sim.mjs). Each learner knows a fixed set of
// words, drawn once, and answers the real test functions item by item.

import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  answerQuick, answerSlow, buildBank, estimateQuick, estimateSlow, makeRandom, newQuickState, newSlowState,
  nextQuickItem, nextSlowItem,
} from '../../site/www/js/vocab.js';

const data = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'site', 'www', 'data');
const read = (f) => JSON.parse(readFileSync(join(data, f), 'utf8'));

export function loadBank() {
  return buildBank(read('words.json'), read('nonwords.json'));
}

// The rank T at which a logistic learner of slope s knows about n words in
// all (expected), found by bisection in log T.
function logisticT(total, n, s) {
  const expected = (t) => {
    let sum = 0;
    for (let r = 1; r <= total; r++) sum += 1 / (1 + (r / t) ** s);
    return sum;
  };
  let lo = Math.log(10);
  let hi = Math.log(200000);
  for (let i = 0; i < 30; i++) {
    const mid = (lo + hi) / 2;
    if (expected(Math.exp(mid)) < n) lo = mid;
    else hi = mid;
  }
  return Math.exp((lo + hi) / 2);
}

// Chance of knowing each rank (index r − 1) for the shapes of knowledge.
const SHAPES = {
  // Knows every word up to rank n and none after.
  sharp: (total, n) => (r) => (r <= n ? 1 : 0),
  // Logistic in log rank, gradual and steep.
  'logistic s=1.5': (total, n) => { const t = logisticT(total, n, 1.5); return (r) => 1 / (1 + (r / t) ** 1.5); },
  'logistic s=4': (total, n) => { const t = logisticT(total, n, 4); return (r) => 1 / (1 + (r / t) ** 4); },
  // Not the model's shape: every word up to n/2, then a straight decline in
  // rank to none at 3n/2, so that about n are known.
  'fixed random set': (total, n) => (r) => (r <= n / 2 ? 1 : r >= 1.5 * n ? 0 : (1.5 * n - r) / n),
};

// The learner models: shape of knowledge and answering habit.
//   bias: chance of 认识 on an unknown or made-up word (yes/no test)
//   caution: chance of 不认识 / 不知道 on a known word
//   dontKnow: chance of 不知道 (rather than a guess) on an unknown word (detailed test)
export const MODELS = {
  sharp: { shape: 'sharp', bias: 0, caution: 0, dontKnow: 0.8 },
  'logistic s=1.5': { shape: 'logistic s=1.5', bias: 0, caution: 0, dontKnow: 0.8 },
  'logistic s=4': { shape: 'logistic s=4', bias: 0, caution: 0, dontKnow: 0.8 },
  'fixed random set': { shape: 'fixed random set', bias: 0, caution: 0, dontKnow: 0.8 },
  'guesser 15 %': { shape: 'logistic s=4', bias: 0.15, caution: 0, dontKnow: 0 },
  'cautious 15 %': { shape: 'logistic s=4', bias: 0, caution: 0.15, dontKnow: 1 },
  // A heavy guesser, for choosing how many made-up words to ask.
  'guesser 40 %': { shape: 'logistic s=4', bias: 0.4, caution: 0, dontKnow: 0 },
};

export const HONEST = ['sharp', 'logistic s=1.5', 'logistic s=4', 'fixed random set'];

const shapeCache = new Map();

// A learner: which words it knows (drawn once from its seed) and how it
// answers. `truth` is the number of words of the list it knows.
export function makeLearner(bank, modelName, n, seed) {
  const model = MODELS[modelName];
  const key = `${model.shape}/${n}`;
  if (!shapeCache.has(key)) {
    const f = SHAPES[model.shape](bank.total, n);
    shapeCache.set(key, Float64Array.from({ length: bank.total }, (_, i) => f(i + 1)));
  }
  const p = shapeCache.get(key);
  const random = makeRandom(seed * 2654435761 + 17);
  const known = new Uint8Array(bank.total);
  let truth = 0;
  for (let i = 0; i < bank.total; i++) {
    known[i] = random() < p[i] ? 1 : 0;
    truth += known[i];
  }
  const answers = makeRandom(seed * 40503 + 99);
  const knows = (rank) => rank > 0 && known[rank - 1] === 1;
  return {
    truth,
    yesNo(item) {
      if (item.real && knows(item.rank)) return answers() >= model.caution;
      return answers() < model.bias;
    },
    choose(item) {
      if (knows(item.rank) && answers() >= model.caution) return item.answer;
      if (knows(item.rank) || answers() < model.dontKnow) return null;
      return item.choices[Math.floor(answers() * item.choices.length)];
    },
  };
}

export function runQuick(bank, learner, seed, every) {
  const state = newQuickState(seed, every);
  for (let it = nextQuickItem(bank, state); it; it = nextQuickItem(bank, state)) answerQuick(state, learner.yesNo(it));
  return { state, estimate: estimateQuick(bank, state.answers) };
}

export function runSlow(bank, learner, seed) {
  const state = newSlowState(bank, seed);
  for (let it = nextSlowItem(bank, state); it; it = nextSlowItem(bank, state)) answerSlow(state, learner.choose(it));
  return { state, estimate: estimateSlow(bank, state.answers) };
}

export function median(values) {
  const v = values.slice().sort((a, b) => a - b);
  const m = v.length >> 1;
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Runs `runs` learners of each model and size through one test and sums up:
// per cell the median of estimate / truth, the share of ranges holding the
// truth, the mean number of items asked and the results themselves.
export function simulate(bank, test, models, sizes, runs, firstSeed = 1, every = undefined) {
  const cells = [];
  let seed = firstSeed;
  for (const model of models) {
    for (const n of sizes) {
      const ratios = [];
      let covered = 0;
      let asked = 0;
      const results = [];
      for (let k = 0; k < runs; k++, seed++) {
        const learner = makeLearner(bank, model, n, seed);
        const { estimate } = test === 'quick' ? runQuick(bank, learner, seed, every) : runSlow(bank, learner, seed);
        ratios.push(estimate.words / learner.truth);
        if (estimate.low <= learner.truth && learner.truth <= estimate.high) covered++;
        asked += estimate.asked;
        results.push({ truth: learner.truth, estimate });
      }
      cells.push({ model, n, median: median(ratios), coverage: covered / runs, asked: asked / runs, results });
    }
  }
  return cells;
}
