// Calibration figures for the vocabulary tests (site/README.md): simulated
// learners of each model and size through the real test functions, with
// many more runs than the test suite can afford.
//   node tools/vocab-sim.mjs [quick|slow] [runs per cell] [first seed]
//   node tools/vocab-sim.mjs nonwords [runs per cell]
// The second form compares how many made-up words the quick test mixes in
// (one in 2, 3, 4 or 6 items) for gradual honest learners and guessers.
import { HONEST, loadBank, median, simulate } from '../tests/site/sim-learners.mjs';

const bank = loadBank();
const SIZES = [500, 1000, 2000, 3500, 6000, 9000, 13000];
const [mode = 'quick', runsArg, seedArg] = process.argv.slice(2);
const runs = Number(runsArg || 40);
const seed = Number(seedArg || 100001);

function pooled(cells) {
  const results = cells.flatMap((c) => c.results);
  const covered = results.filter((r) => r.estimate.low <= r.truth && r.truth <= r.estimate.high).length;
  const within = (f) => results.filter((r) => Math.abs(r.estimate.words / r.truth - 1) <= f).length / results.length;
  return {
    n: results.length,
    median: median(results.map((r) => r.estimate.words / r.truth)),
    coverage: covered / results.length,
    within10: within(0.1),
    error: median(results.map((r) => Math.abs(r.estimate.words / r.truth - 1))),
    within20: within(0.2),
    items: results.reduce((a, r) => a + r.estimate.asked, 0) / results.length,
    cautious: results.filter((r) => r.estimate.cautious).length / results.length,
    warned: results.filter((r) => r.estimate.unreliable).length / results.length,
  };
}

const pct = (x) => `${(x * 100).toFixed(0)} %`;

if (mode === 'nonwords') {
  console.log('| made-up words | learners | median estimate / truth | typical error | range holds truth | within ±20 % | items | warned |');
  console.log('|---|---|---:|---:|---:|---:|---:|---:|');
  for (const every of [2, 3, 4, 6]) {
    for (const model of ['logistic s=1.5', 'guesser 15 %', 'guesser 40 %']) {
      const p = pooled(simulate(bank, 'quick', [model], SIZES, runs, seed, every));
      console.log(`| one in ${every} | ${model} | ${p.median.toFixed(3)} | ${pct(p.error)} | ${pct(p.coverage)} | ${pct(p.within20)} | ${p.items.toFixed(1)} | ${pct(p.warned)} |`);
    }
  }
} else {
  const models = [...HONEST, 'guesser 15 %', 'cautious 15 %'];
  const cells = simulate(bank, mode, models, SIZES, runs, seed);
  console.log(`${mode} test, ${runs} learners per model and size`);
  console.log(`| learners | ${SIZES.join(' | ')} | all: median | range holds truth | within ±10 % | items | told "lower bound" |`);
  console.log(`|---|${SIZES.map(() => '---:').join('|')}|---:|---:|---:|---:|---:|`);
  for (const model of models) {
    const mine = cells.filter((c) => c.model === model);
    const p = pooled(mine);
    console.log(`| ${model} | ${mine.map((c) => `${c.median.toFixed(2)} (${pct(c.coverage)})`).join(' | ')} | ${p.median.toFixed(3)} | ${pct(p.coverage)} | ${pct(p.within10)} | ${p.items.toFixed(1)} | ${pct(p.cautious)} |`);
  }
  const h = pooled(cells.filter((c) => HONEST.includes(c.model)));
  console.log(`| honest, all | | | | | | | | ${h.median.toFixed(3)} | ${pct(h.coverage)} | ${pct(h.within10)} | ${h.items.toFixed(1)} | ${pct(h.cautious)} |`);
}
