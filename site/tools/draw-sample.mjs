#!/usr/bin/env node
// Draws the quality sample of the sure items from the built words.json: 100
// from ranks 1-2000, 100 from 2001-6000, 100 from 6001 on, with a fixed
// seed, and prints it as the table a reviewer fills in
// (site/tools/quality-sample.tsv): stratum, rank, word, the meanings shown
// with their parts of speech, then the two judgements (1 right, 0 wrong:
// is the first meaning right; is every shown meaning right) and a note.
//   node site/tools/draw-sample.mjs [words.json] > quality-sample.tsv
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { drawSample, SAMPLE_SEED } from './lexicon.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const file = process.argv[2] || join(here, '..', 'www', 'data', 'words.json');
const words = JSON.parse(readFileSync(file, 'utf8'));
const col = Object.fromEntries(words.columns.map((c, i) => [c, i]));
const lines = ['stratum\trank\tword\tmeanings\tfirst_right\tall_right\tnote'];
for (const { stratum, rank, row } of drawSample(words, SAMPLE_SEED)) {
  const shown = row[col.meanings].map((m, i) => `${row[col.pos][i]} ${m}`).join('; ');
  lines.push(`${stratum}\t${rank}\t${row[col.word]}\t${shown}\t\t\t`);
}
process.stdout.write(`${lines.join('\n')}\n`);
