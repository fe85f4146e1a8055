// The words a plan offers after a test, for a given estimate and exam
// list, and the review session's quiz choices and order: plain functions
// over word data read as the pages read it.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { readDetails, readWords } from '../../site/www/js/worddata.js';
import { makeRandom } from '../../site/www/js/lib/random.js';
import { nearLevel, planWords } from '../../site/www/js/plan.js';
import { listenChoices, meaningChoices, newSession, quizKind, recordAnswer } from '../../site/www/js/review.js';
import { Rating } from '../../site/www/js/scheduler.js';

// 100 words, w1 the most frequent; every tenth untrusted, every third on
// the 四级 list, w5x words derived from w(x) below them.
const rows = Array.from({ length: 100 }, (_, i) => {
  const n = i + 1;
  const family = n >= 50 && n < 60 ? `w${n - 45}` : '';
  return [`w${n}`, 1000 - n, [`义${n}`], ['n.'], `ipa${n}`, n % 10 === 0 ? 0 : 1, [], n % 3 === 0 ? ['cet4'] : [], family];
});
const data = { columns: ['word', 'count', 'meanings', 'pos', 'ipa', 'sure', 'near', 'tags', 'family'], rows };
const words = readWords(data);
const names = (list) => list.map((w) => w.word);

test('the plan for an estimate and an exam list', () => {
  const cases = [
    // [name, estimate, options, words]
    ['a beginner starts at the top', 0, { count: 5 }, ['w1', 'w2', 'w3', 'w4', 'w5']],
    ['at and just above the estimate, untrusted left out', 20, { count: 5 }, ['w18', 'w19', 'w21', 'w22', 'w23']],
    ['words in the book are left out', 20, { count: 3, exclude: new Set(['w18', 'w21']) }, ['w19', 'w22', 'w23']],
    ['derived from a known word: left out', 50, { count: 5 }, ['w45', 'w46', 'w47', 'w48', 'w49']],
    ['derived from a word not yet known: kept', 4, { count: 3, exclude: new Set(names(words.list.slice(0, 49))) }, ['w51', 'w52', 'w53']],
    ['四级 only', 20, { count: 4, tag: 'cet4' }, ['w18', 'w21', 'w24', 'w27']],
    ['a list nobody has', 20, { count: 4, tag: 'gre' }, []],
    ['past the end of the list', 99, { count: 5 }, ['w89', 'w91', 'w92', 'w93', 'w94']],
    ['a batch is twenty', 0, {}, names(words.list.filter((w) => w.sure)).slice(0, 20)],
  ];
  for (const [name, estimate, options, expected] of cases) assert.deepEqual(names(planWords(words, estimate, options)), expected, name);
  // Batches one after another never repeat a word.
  const book = new Set();
  for (let i = 0; i < 3; i++) for (const w of planWords(words, 10, { exclude: book })) {
    assert.ok(!book.has(w.word), w.word);
    book.add(w.word);
  }
  assert.equal(book.size, 60);
});

test('today\'s data without the new columns still plans', () => {
  const old = readWords({ columns: ['word', 'count', 'meanings', 'ipa', 'sure', 'near'], rows: rows.map((r) => [...r.slice(0, 2), r[2], r[4], r[5], r[6]]) });
  assert.deepEqual(old.byWord.get('w3'), { word: 'w3', rank: 3, count: 997, meanings: ['义3'], pos: [''], ipa: 'ipa3', sure: true, tags: [], family: '' });
  assert.deepEqual(names(planWords(old, 50, { count: 3 })), ['w45', 'w46', 'w47']);
  assert.deepEqual(names(planWords(old, 50, { count: 3, tag: 'cet4' })), []);
  assert.equal(readDetails(null).size, 0);
  assert.deepEqual(readDetails({ columns: ['word', 'example'], rows: [['w1', 'A w1.']] }).get('w1'), { example: 'A w1.', us: '', forms: [], ownForms: [], checked: true });
});

test('quick-test words near the learner\'s level', () => {
  const cases = [[0, ['w5', 'w99']], [20, ['w5', 'w99']], [600, ['w5', 'w99']]];
  for (const [estimate, expected] of cases) assert.deepEqual(nearLevel(words, ['w5', 'w99', 'nonword'], estimate), expected, String(estimate));
  const big = readWords({ columns: ['word', 'meanings'], rows: Array.from({ length: 5000 }, (_, i) => [`v${i + 1}`, ['义']]) });
  assert.deepEqual(nearLevel(big, ['v10', 'v1500', 'v2500', 'v4000'], 1200), ['v10', 'v1500']);
});

test('quiz choices are four, with the answer once and no clash', () => {
  const zh = readWords({
    columns: ['word', 'meanings', 'ipa', 'sure'],
    rows: [['cat', ['猫'], 'kæt', 1], ['kitty', ['小猫', '猫'], 'ˈkɪti', 1], ['dog', ['狗'], 'dɒɡ', 1], ['sun', ['太阳'], 'sʌn', 1],
      ['son', ['儿子'], 'sʌn', 1], ['tree', ['树'], 'triː', 1], ['milk', ['牛奶'], 'mɪlk', 1], ['bad', ['坏'], 'bæd', 0], ['car', ['汽车'], 'kɑː', 1]],
  });
  for (let seed = 1; seed <= 50; seed++) {
    const rng = makeRandom(seed);
    const m = meaningChoices(zh, zh.byWord.get('cat'), rng);
    assert.equal(m.choices.length, 4);
    assert.equal(m.choices.filter((c) => c === '猫').length, 1);
    assert.ok(!m.choices.includes('小猫') && !m.choices.includes('坏'), m.choices.join());
    const l = listenChoices(zh, zh.byWord.get('sun'), rng);
    assert.equal(l.choices.length, 4);
    assert.ok(l.choices.includes('sun') && !l.choices.includes('son'), l.choices.join());
    assert.equal(new Set(l.choices).size, 4);
  }
  // Only words seen before are asked as quizzes; listening only with speech.
  const seen = { card: { reps: 2 } };
  const kinds = new Set();
  const rng = makeRandom(3);
  for (let i = 0; i < 200; i++) kinds.add(quizKind(seen, rng, true));
  assert.deepEqual([...kinds].sort(), ['listen', 'meaning', null].sort());
  for (let i = 0; i < 200; i++) {
    assert.equal(quizKind({ card: null }, rng, true), null);
    assert.notEqual(quizKind(seen, rng, false), 'listen');
  }
});

test('a session goes through due words, then new ones, and brings back a word missed', () => {
  const e = (word) => ({ word });
  const s = newSession({ due: [e('a'), e('b')], fresh: [e('c')] });
  const now = 1e12;
  const steps = [
    // [word answered, grade, next due in minutes, queue after]
    ['a', Rating.Good, 60 * 24 * 3, ['b', 'c']],
    ['b', Rating.Again, 1, ['c', 'b']],
    ['c', Rating.Good, 10, ['b', 'c']],
    ['b', Rating.Good, 10, ['c', 'b']],
    ['c', Rating.Good, 60 * 24, ['b']],
    ['b', Rating.Easy, 60 * 24 * 4, []],
  ];
  for (const [word, grade, minutes, queue] of steps) {
    recordAnswer(s, word, grade, { due: now + minutes * 60000 }, now);
    assert.deepEqual(s.queue, queue, `${word}`);
  }
  assert.equal(s.done, 6);
  assert.deepEqual(s.grades, { again: 1, hard: 0, good: 4, easy: 1 });
  assert.equal(s.words.size, 3);
});

test('the committed word data reads with every column it has', () => {
  const www = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'site', 'www');
  const real = readWords(JSON.parse(readFileSync(join(www, 'data', 'words.json'), 'utf8')));
  assert.ok(real.list.length > 5000);
  const plan = planWords(real, 3000, {});
  assert.equal(plan.length, 20);
  assert.ok(plan.every((w) => w.rank >= 2700 && w.sure && w.meanings.length), names(plan).join());
});
