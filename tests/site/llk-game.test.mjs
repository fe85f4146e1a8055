// 单词连连看 scoring and the choices the game makes from the learner's data:
// plain functions over plain data, as the page uses them.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { LEVELS } from '../../site/www/js/llk/deal.js';
import {
  BONUS_SECONDS_PER_PAIR, bookShape, finishGame, HINT_COST, levelForEstimate, newGame, noteMiss, PAIR_POINTS, scoreHint,
  scorePair, wordsToLearn,
} from '../../site/www/js/llk/game.js';

const words = ['cat', 'dog', 'sun', 'tree'].map((word, pair) => ({ word, meaning: `义${pair}`, pair, rank: 10 - pair }));
const fresh = () => newGame({ level: 1, words, board: null, seed: 1, rng: null, startedAt: 0 });

test('score after a sequence of moves', () => {
  const cases = [
    // [what happens, moves, expected score]
    ['two pairs', ['pair', 'pair'], 2 * PAIR_POINTS],
    ['a hint first never goes below zero', ['hint', 'pair'], PAIR_POINTS],
    ['a hint after points costs them', ['pair', 'pair', 'hint'], 2 * PAIR_POINTS - HINT_COST],
    ['hints on nothing stay at zero', ['hint', 'hint'], 0],
  ];
  for (const [name, moves, expected] of cases) {
    const g = fresh();
    for (const m of moves) (m === 'pair' ? scorePair(g) : scoreHint(g, 0));
    assert.equal(g.score, expected, name);
  }
});

test('time bonus at the finish', () => {
  const cases = [
    // [seconds taken, bonus]
    [0, words.length * BONUS_SECONDS_PER_PAIR],
    [5, words.length * BONUS_SECONDS_PER_PAIR - 5],
    [words.length * BONUS_SECONDS_PER_PAIR, 0],
    [600, 0],
  ];
  for (const [seconds, bonus] of cases) {
    const g = fresh();
    scorePair(g);
    assert.equal(finishGame(g, seconds * 1000), bonus, `${seconds} s`);
    assert.equal(g.score, PAIR_POINTS + bonus);
    assert.equal(g.finishedMs, seconds * 1000);
  }
});

test('words to learn are the ones missed or hinted, commonest first', () => {
  const tile = (pair, kind) => ({ pair, kind });
  const cases = [
    ['nothing wrong', () => {}, []],
    ['a hint', (g) => scoreHint(g, 1), ['dog']],
    ['a word put with another meaning marks both', (g) => noteMiss(g, tile(0, 'word'), tile(2, 'meaning')), ['sun', 'cat']],
    ['two words together is no miss', (g) => noteMiss(g, tile(0, 'word'), tile(2, 'word')), []],
    ['a pair that cannot be joined yet is no miss', (g) => noteMiss(g, tile(3, 'word'), tile(3, 'meaning')), []],
    ['a hint and a miss on the same word count once', (g) => { scoreHint(g, 3); noteMiss(g, tile(3, 'word'), tile(1, 'meaning')); },
      ['tree', 'dog']],
  ];
  for (const [name, act, expected] of cases) {
    const g = fresh();
    act(g);
    assert.deepEqual(wordsToLearn(g).map((w) => w.word), expected, name);
  }
});

test('the level a test result starts the game on', () => {
  const cases = [
    // [estimate, levels the data can fill, level]
    [undefined, 10, 1],
    [0, 10, 1],
    [50, 10, 1],
    [LEVELS[0].words, 10, 2],
    [1000, 10, 5],
    [4000, 10, 10],
    [30000, 10, 10],
    [30000, 4, 4],
    [1000, 0, 1],
  ];
  for (const [estimate, count, level] of cases) assert.equal(levelForEstimate(estimate, count), level, `${estimate} of ${count}`);
});

test('the board a word book fills', () => {
  const cases = [[0, null], [5, null], [6, 12], [7, 12], [8, 16], [11, 20], [12, 24], [23, 40], [24, 48], [500, 48]];
  for (const [n, tiles] of cases) {
    const shape = bookShape(n);
    assert.equal(shape ? shape.rows * shape.cols : null, tiles, `${n} words`);
  }
});
