// The review session as plain data: the cards of today's work in order,
// which of them are asked as quizzes, the choices a quiz offers, and what
// the session adds up to. The page draws it; node's tests check it.

import { GRADES, LEARN_AHEAD_MS, quizGrade, Rating } from './scheduler.js';

// A word seen before becomes a quiz about one time in three, so a learner
// cannot only rate themselves; new words are first shown as they are.
const QUIZ_SHARE = 0.35;

export function quizKind(entry, rng, canSpeak) {
  if (!entry.card || entry.card.reps < 1 || rng() >= QUIZ_SHARE) return null;
  return canSpeak && rng() < 0.5 ? 'listen' : 'meaning';
}

// Words near `w` in frequency (its band of the list, widening when short),
// for wrong choices of the right difficulty.
function neighbours(words, w, accept, need) {
  const out = [];
  const at = w.rank - 1;
  for (let radius = 1; out.length < need * 6 && radius < words.list.length; radius++) {
    for (const i of [at - radius, at + radius]) {
      const o = words.list[i];
      if (o && o.word !== w.word && o.sure && o.meanings.length && accept(o)) out.push(o);
    }
  }
  return out;
}

const shuffle = (list, rng) => {
  for (let i = list.length - 1; i > 0; --i) {
    const j = Math.floor(rng() * (i + 1));
    [list[i], list[j]] = [list[j], list[i]];
  }
  return list;
};

// 看词选义: the word's first meaning and three first meanings of other
// words that are no meaning of it and do not contain one another.
export function meaningChoices(words, w, rng) {
  const own = w.meanings;
  const clash = (a, b) => a === b || a.includes(b) || b.includes(a);
  const pool = shuffle(neighbours(words, w, (o) => !o.meanings.some((m) => own.some((x) => clash(x, m))), 3), rng);
  const chosen = [own[0]];
  for (const o of pool) {
    if (chosen.length === 4) break;
    if (!chosen.some((c) => clash(c, o.meanings[0]))) chosen.push(o.meanings[0]);
  }
  return { answer: own[0], choices: shuffle(chosen, rng) };
}

// 听音选词: the word and three others of similar length, none sounding the
// same (no shared meaning, no other spelling of the same IPA).
export function listenChoices(words, w, rng) {
  const len = w.word.length;
  const ok = (o) => Math.abs(o.word.length - len) <= 2 && !(o.ipa && o.ipa === w.ipa) && o.word.toLowerCase() !== w.word.toLowerCase()
    && !o.meanings.some((m) => w.meanings.includes(m));
  const pool = shuffle(neighbours(words, w, ok, 3), rng);
  const chosen = [w.word];
  for (const o of pool) {
    if (chosen.length === 4) break;
    if (!chosen.includes(o.word)) chosen.push(o.word);
  }
  return { answer: w.word, choices: shuffle(chosen, rng) };
}

export function newSession(work) {
  return {
    queue: [...work.due, ...work.fresh].map((e) => e.word),
    done: 0,
    grades: { again: 0, hard: 0, good: 0, easy: 0 },
    words: new Set(),
    fresh: new Set(work.fresh.map((e) => e.word)),
    quizzes: { asked: 0, right: 0 },
  };
}

// Records an answer; a word whose next step falls within the sitting
// (a learning step of minutes) comes round again at the end of the queue.
export function recordAnswer(session, word, grade, nextCard, now) {
  session.queue = session.queue.filter((w) => w !== word);
  session.done++;
  session.words.add(word);
  session.grades[GRADES.find((g) => g.grade === grade).name]++;
  if (nextCard.due < now + LEARN_AHEAD_MS) session.queue.push(word);
}

export function recordQuiz(session, right, ms) {
  session.quizzes.asked++;
  if (right) session.quizzes.right++;
  return quizGrade(right, ms);
}

export { Rating };
