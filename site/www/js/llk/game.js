// One game of 单词连连看 as plain data: the words and board of a level, the
// score, and what the learner missed or needed a hint for. The page draws
// and plays it; node's tests check the scoring and the choices here.

import { LEVELS } from './deal.js';

export const PAIR_POINTS = 10;
export const HINT_COST = 5;
// Seconds per pair under which the rest of the time earns a bonus point.
export const BONUS_SECONDS_PER_PAIR = 4;
// The 我的生词 board needs at least this many words from the book.
export const BOOK_MIN_WORDS = 6;

// Board shapes for a board dealt from the word book, smallest first.
const BOOK_SHAPES = [
  { rows: 3, cols: 4 }, { rows: 4, cols: 4 }, { rows: 4, cols: 5 }, { rows: 4, cols: 6 },
  { rows: 5, cols: 6 }, { rows: 5, cols: 8 }, { rows: 6, cols: 8 },
];

export function newGame({ level, words, board, seed, rng, startedAt, book = false }) {
  return {
    level,
    book,
    seed,
    rng,
    words,
    board,
    score: 0,
    startedAt,
    finishedMs: null,
    selected: null,
    cursor: null,
    hint: null,
    hinted: new Set(),
    missed: new Set(),
  };
}

export function scorePair(game) {
  game.score += PAIR_POINTS;
}

// A hint costs points but never takes the score below zero.
export function scoreHint(game, pair) {
  game.hinted.add(pair);
  game.score = Math.max(0, game.score - HINT_COST);
}

// A word put with another word's meaning: the learner did not know one of
// the two, so both go on the list to learn.
export function noteMiss(game, a, b) {
  if (!a || !b || a.kind === b.kind || a.pair === b.pair) return;
  game.missed.add(a.pair);
  game.missed.add(b.pair);
}

// Ends the game after ms; returns the time bonus, which is added to the score.
export function finishGame(game, ms) {
  game.finishedMs = ms;
  const bonus = Math.max(0, game.words.length * BONUS_SECONDS_PER_PAIR - Math.round(ms / 1000));
  game.score += bonus;
  return bonus;
}

// The board's words the learner missed or took a hint for, commonest first.
export function wordsToLearn(game) {
  return game.words.filter((w) => game.hinted.has(w.pair) || game.missed.has(w.pair))
    .sort((x, y) => x.rank - y.rank);
}

// The level whose words reach just past a vocabulary estimate, so a learner
// plays words at the edge of what the last test found; 1 without one.
export function levelForEstimate(estimate, levelCount) {
  if (!Number.isFinite(estimate) || estimate <= 0 || levelCount < 1) return 1;
  const i = LEVELS.findIndex((l) => l.words > estimate);
  return Math.max(1, Math.min(i < 0 ? LEVELS.length : i + 1, levelCount));
}

// The largest board the book's n words fill; null below BOOK_MIN_WORDS.
export function bookShape(n) {
  if (n < BOOK_MIN_WORDS) return null;
  let best = null;
  for (const s of BOOK_SHAPES) if ((s.rows * s.cols) / 2 <= n) best = s;
  return best;
}
