// Time per answer of the vocabulary tests' logic in node (a proxy for the
// engine; qcy_bench_vocab measures in the engine itself).
//   node tools/bench-vocab.mjs [tests]
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as V from '../site/www/js/vocab.js';

const here = dirname(fileURLToPath(import.meta.url));
const data = join(here, '..', 'site', 'www', 'data');
const read = (f) => JSON.parse(readFileSync(join(data, f), 'utf8'));
const bank = V.buildBank(read('words.json'), read('nonwords.json'));
// eslint-disable-next-line no-new-func
const benchVocab = new Function(`${readFileSync(join(here, 'vocab-bench.js'), 'utf8')}; return benchVocab;`)();
const cpu = () => {
  const u = process.cpuUsage();
  return (u.user + u.system) / 1000;
};
for (const [name, clock] of [['wall time', undefined], ['CPU time', cpu]]) {
  const result = await benchVocab(V, bank, Number(process.argv[2] || 12), clock);
  console.log(`${name}: model tables (once, as the page loads) ${result.prepareMs.toFixed(1)} ms`);
  for (const kind of ['quick', 'slow']) {
    const r = result[kind];
    console.log(`  ${kind}: ${r.answers} answers, ms per answer median ${r.median.toFixed(2)}, p95 ${r.p95.toFixed(2)}, p99 ${r.p99.toFixed(2)}, max ${r.max.toFixed(2)}, over 16 ms: ${r.over16}`);
  }
}
