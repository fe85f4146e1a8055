// Calibration of both vocabulary tests with simulated learners (seeded, so
// every run sees the same learners): honest learners of several shapes of
// knowledge, guessers and cautious learners, 500 to 13 000 words. The goals:
// for honest learners the median estimate within ±5 % of the truth and the
// shown range holding the truth 88–92 % of the time; for learners who say
// 认识 to 15 % of words they do not know (or always guess in the detailed
// test), the median within ±10 % and the range holding the truth at least
// 85 % of the time; a cautious learner's result saying it is a lower bound.
//
// A suite that runs in under a minute can only afford so many learners;
// coverage is a share of them, so each coverage goal is checked widened by
// its sampling error at this many runs (one and a half standard errors).
// tools/vocab-sim.mjs runs many more for the figures in site/README.md.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { HONEST, loadBank, median, simulate } from './sim-learners.mjs';

const bank = loadBank();
const SIZES = [500, 1000, 2000, 3500, 6000, 9000, 13000];
const RUNS = { quick: 10, slow: 7 };

function slack(p, n) {
  return 1.5 * Math.sqrt((p * (1 - p)) / n);
}

function pooled(cells) {
  const results = cells.flatMap((c) => c.results);
  const ratios = results.map((r) => r.estimate.words / r.truth);
  const covered = results.filter((r) => r.estimate.low <= r.truth && r.truth <= r.estimate.high).length;
  return { n: results.length, median: median(ratios), coverage: covered / results.length, results };
}

function report(test, cells) {
  const lines = cells.map((c) => `${c.model.padEnd(17)} ${String(c.n).padStart(6)}  median ${c.median.toFixed(3)}  coverage ${c.coverage.toFixed(2)}  items ${c.asked.toFixed(1)}`);
  console.log(`${test} test\n${lines.join('\n')}`);
}

for (const testName of ['quick', 'slow']) {
  test(`${testName} test: calibrated for honest learners, guessers and cautious learners`, () => {
    const models = [...HONEST, 'guesser 15 %', 'cautious 15 %'];
    const cells = simulate(bank, testName, models, SIZES, RUNS[testName], testName === 'quick' ? 1 : 50001);
    report(testName, cells);
    const of = (names) => pooled(cells.filter((c) => names.includes(c.model)));

    // Honest learners: every shape on its own within ±5 %, and every size
    // over the shapes.
    for (const model of HONEST) {
      const p = of([model]);
      assert.ok(Math.abs(p.median - 1) <= 0.05, `${model}: median ${p.median.toFixed(3)}`);
    }
    for (const n of SIZES) {
      const p = pooled(cells.filter((c) => HONEST.includes(c.model) && c.n === n));
      assert.ok(Math.abs(p.median - 1) <= 0.05, `honest, ${n} words: median ${p.median.toFixed(3)}`);
    }
    const honest = of(HONEST);
    console.log(`honest, all: median ${honest.median.toFixed(3)}, range holds the truth ${(honest.coverage * 100).toFixed(1)} % of ${honest.n}`);
    const s = slack(0.9, honest.n);
    assert.ok(honest.coverage >= 0.88 - s && honest.coverage <= 0.92 + s,
      `honest: range holds the truth ${(honest.coverage * 100).toFixed(1)} % of ${honest.n} runs`);

    const guesser = of(['guesser 15 %']);
    assert.ok(Math.abs(guesser.median - 1) <= 0.1, `guessers: median ${guesser.median.toFixed(3)}`);
    assert.ok(guesser.coverage >= 0.85 - slack(0.85, guesser.n),
      `guessers: range holds the truth ${(guesser.coverage * 100).toFixed(1)} % of ${guesser.n} runs`);

    // Caution is said where the answers show it: most cautious learners are
    // told, few honest ones.
    const cautious = of(['cautious 15 %']).results.filter((r) => r.estimate.cautious).length / (SIZES.length * RUNS[testName]);
    const steady = of(['sharp', 'logistic s=4']).results.filter((r) => r.estimate.cautious).length / (2 * SIZES.length * RUNS[testName]);
    assert.ok(cautious >= 0.5, `cautious learners told: ${cautious.toFixed(2)}`);
    assert.ok(steady <= 0.1, `honest learners told they were cautious: ${steady.toFixed(2)}`);
  });
}
