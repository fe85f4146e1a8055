// When each word of the book comes up for review, by FSRS (the ts-fsrs
// module, copied into vendor/ by the site's data build). Plain functions
// over word-book entries and a clock given as ms, so node's tests run them
// with a fixed clock.
//
// A study day runs from 04:00 to 04:00 local time, so a late evening's
// reviews count for that evening's day. Today's work is the words due by
// the end of the study day, learning steps due within the next 20 minutes
// (so a word missed comes back in the same sitting), then words never
// reviewed, oldest first, up to the daily limit of new words.

import { createEmptyCard, fsrs, Rating, State } from '../vendor/ts-fsrs.js';

export const DAY_START_HOUR = 4;
export const LEARN_AHEAD_MS = 20 * 60 * 1000;
// A word reviewed at intervals of three weeks or more counts as known.
export const KNOWN_DAYS = 21;

// The four answers a learner gives, keys 1–4.
export const GRADES = Object.freeze([
  { key: '1', grade: Rating.Again, name: 'again', label: '忘记' },
  { key: '2', grade: Rating.Hard, name: 'hard', label: '模糊' },
  { key: '3', grade: Rating.Good, name: 'good', label: '认识' },
  { key: '4', grade: Rating.Easy, name: 'easy', label: '简单' },
]);
export { Rating, State };

// The scheduler; fuzz spreads reviews of words learnt together over
// neighbouring days (it is seeded by the card, so it repeats).
export function makeScheduler({ fuzz = true } = {}) {
  return fsrs({ enable_fuzz: fuzz, enable_short_term: true });
}

const pad = (n) => String(n).padStart(2, '0');
const ymd = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

// The study day `time` belongs to, as 'YYYY-MM-DD'.
export function studyDay(time) {
  const d = new Date(time);
  if (d.getHours() < DAY_START_HOUR) d.setDate(d.getDate() - 1);
  return ymd(d);
}

// When the study day of `time` ends (the next 04:00 local time).
export function dayEnd(time) {
  const d = new Date(time);
  const end = new Date(d.getFullYear(), d.getMonth(), d.getDate(), DAY_START_HOUR);
  if (end.getTime() <= time) end.setDate(end.getDate() + 1);
  return end.getTime();
}

// When the study day of `time` began (the last 04:00 local time).
export function dayStart(time) {
  const end = new Date(dayEnd(time));
  end.setDate(end.getDate() - 1);
  return end.getTime();
}

// The book keeps plain numbers; ts-fsrs works on Dates.
function toFsrs(c, now) {
  if (!c) return createEmptyCard(new Date(now));
  return {
    due: new Date(c.due),
    stability: c.stability,
    difficulty: c.difficulty,
    elapsed_days: c.elapsed,
    scheduled_days: c.scheduled,
    learning_steps: c.steps,
    reps: c.reps,
    lapses: c.lapses,
    state: c.state,
    last_review: c.last === null ? undefined : new Date(c.last),
  };
}

function fromFsrs(c) {
  return {
    due: c.due.getTime(),
    stability: c.stability,
    difficulty: c.difficulty,
    elapsed: c.elapsed_days,
    scheduled: c.scheduled_days,
    steps: c.learning_steps,
    reps: c.reps,
    lapses: c.lapses,
    state: c.state,
    last: c.last_review ? c.last_review.getTime() : null,
  };
}

// The card after answering `grade` at `now` (card null: first review).
export function review(card, grade, now, scheduler = makeScheduler()) {
  return fromFsrs(scheduler.next(toFsrs(card, now), new Date(now), grade).card);
}

// What each answer would give, for showing the intervals on the buttons.
export function preview(card, now, scheduler = makeScheduler()) {
  const all = scheduler.repeat(toFsrs(card, now), new Date(now));
  return GRADES.map((g) => fromFsrs(all[g.grade].card));
}

export function wordState(entry) {
  if (entry.known) return 'known';
  const c = entry.card;
  if (!c || c.state === State.New) return 'new';
  if (c.state === State.Review && c.scheduled >= KNOWN_DAYS) return 'known';
  return 'learning';
}

// Today's work: { due: entries to review, most overdue first; fresh: new
// words to learn, oldest first, within what the daily limit leaves;
// newToday: new words already begun today }. One pass over the book.
export function todaysWork(entries, now, dailyNew = 20) {
  const end = dayEnd(now);
  const start = dayStart(now);
  const ahead = now + LEARN_AHEAD_MS;
  const due = [];
  const fresh = [];
  let newToday = 0;
  for (const e of entries) {
    if (e.known) continue;
    const c = e.card;
    if (!c) {
      fresh.push(e);
      continue;
    }
    if (e.first !== null && e.first >= start && e.first < end) newToday++;
    if (c.due < (c.state === State.Review ? end : ahead)) due.push(e);
  }
  due.sort((a, b) => a.card.due - b.card.due);
  fresh.sort((a, b) => a.added - b.added || (a.word < b.word ? -1 : 1));
  return { due, fresh: fresh.slice(0, Math.max(0, dailyNew - newToday)), newToday };
}

// The number the header shows beside 生词本.
export function todayCount(entries, now, dailyNew = 20) {
  const w = todaysWork(entries, now, dailyNew);
  return w.due.length + w.fresh.length;
}

// Consecutive study days with reviews, up to today (or up to yesterday
// while today has none yet).
export function streak(log, now) {
  const d = new Date(now);
  if (d.getHours() < DAY_START_HOUR) d.setDate(d.getDate() - 1);
  if (!log[ymd(d)]) d.setDate(d.getDate() - 1);
  let n = 0;
  while (log[ymd(d)]) {
    n++;
    d.setDate(d.getDate() - 1);
  }
  return n;
}

// A quiz card's result as an answer: right and quick is 认识, right but
// slow is 模糊, wrong is 忘记.
export const QUIZ_SLOW_MS = 8000;
export function quizGrade(right, ms) {
  if (!right) return Rating.Again;
  return ms > QUIZ_SLOW_MS ? Rating.Hard : Rating.Good;
}
