// Time per answer of the vocabulary tests' logic: choosing the next item
// (and its wrong choices) and taking the answer in, for whole simulated
// tests. Shared by tools/bench-vocab.mjs (node) and the engine benchmark
// (qcy_bench_vocab), which loads this text into a site page; so it is one
// plain function of the vocab.js module and the word bank. `clock` gives
// milliseconds: wall time by default; node can pass the process's CPU time,
// which a busy machine's scheduling does not inflate.
// eslint-disable-next-line no-unused-vars
async function benchVocab(V, bank, tests = 12, clock = () => performance.now()) {
  const t0 = performance.now();
  V.prepareModel(bank);
  const out = { prepareMs: performance.now() - t0 };
  for (const kind of ['quick', 'slow']) {
    const times = [];
    for (let t = 0; t < tests; t++) {
      // Learners of 500 to 13 000 words, a few of them guessing.
      const n = Math.round(500 * 26 ** (t / (tests - 1)));
      const random = V.makeRandom(t + 1);
      const knows = (rank) => random() < 1 / (1 + (rank / n) ** 3);
      if (kind === 'quick') {
        const state = V.newQuickState(t + 1);
        for (;;) {
          const t0 = clock();
          const it = V.nextQuickItem(bank, state);
          if (!it) break;
          const yes = it.real ? knows(it.rank) || random() < 0.05 : random() < 0.05;
          V.answerQuick(state, yes);
          times.push(clock() - t0);
        }
      } else {
        const state = V.newSlowState(bank, t + 1);
        for (;;) {
          const t0 = clock();
          const it = V.nextSlowItem(bank, state);
          if (!it) break;
          V.answerSlow(state, knows(it.rank) ? it.answer : random() < 0.5 ? null : it.choices[0]);
          times.push(clock() - t0);
        }
      }
    }
    times.sort((a, b) => a - b);
    const q = (p) => times[Math.min(times.length - 1, Math.floor(p * times.length))];
    out[kind] = { answers: times.length, median: q(0.5), p95: q(0.95), p99: q(0.99), max: times[times.length - 1], over16: times.filter((x) => x > 16).length };
  }
  return out;
}
