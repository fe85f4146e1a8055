// Review scheduling with a fixed clock: FSRS through the site's copy of
// ts-fsrs, the 04:00 day boundary, due words first and the daily limit of
// new words.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  dayEnd, makeScheduler, quizGrade, Rating, review, State, streak, studyDay, todayCount, todaysWork, wordState,
} from '../../site/www/js/scheduler.js';

const at = (y, m, d, h = 12, min = 0) => new Date(y, m - 1, d, h, min).getTime();
const NOON = at(2026, 12, 12);
const DAY = 86400000;
const exact = makeScheduler({ fuzz: false });
const entry = (word, extra = {}) => ({ word, source: 'slow', added: NOON - DAY, known: false, card: null, first: null, ...extra });

test('a new word goes through learning to review', () => {
  let card = null;
  let now = NOON;
  const states = [];
  for (let i = 0; i < 3; i++) {
    card = review(card, Rating.Good, now, exact);
    states.push(card.state);
    assert.ok(card.due > now, 'the next review is later');
    assert.equal(card.last, now);
    now = card.due;
  }
  assert.deepEqual(states, [State.Learning, State.Review, State.Review]);
  assert.equal(wordState(entry('x', { card })), 'learning');
  assert.equal(wordState(entry('x')), 'new');
  assert.equal(wordState(entry('x', { known: true })), 'known');
  // Easy on a new word skips learning.
  assert.equal(review(null, Rating.Easy, NOON, exact).state, State.Review);
});

test('intervals grow for 认识 and shrink for 忘记', () => {
  const cases = [
    // [grade each time, intervals must]
    ['认识', Rating.Good, 'grow'],
    ['简单', Rating.Easy, 'grow'],
    ['模糊', Rating.Hard, 'grow'],
  ];
  for (const scheduler of [exact, makeScheduler()]) {
    for (const [name, grade] of cases) {
      let card = review(null, Rating.Easy, NOON, scheduler);
      let last = card.scheduled;
      for (let i = 0; i < 5; i++) {
        card = review(card, grade, card.due, scheduler);
        assert.ok(card.scheduled > last || (grade === Rating.Hard && card.scheduled >= last), `${name}: ${last} then ${card.scheduled}`);
        last = card.scheduled;
      }
    }
    // A word known for weeks, then forgotten: relearnt within the day, and
    // its next interval is far shorter than before.
    let card = review(null, Rating.Easy, NOON, scheduler);
    for (let i = 0; i < 4; i++) card = review(card, Rating.Good, card.due, scheduler);
    const before = card.scheduled;
    assert.ok(before >= 21, `${before} days`);
    assert.equal(wordState(entry('x', { card })), 'known');
    const forgotten = review(card, Rating.Again, card.due, scheduler);
    assert.equal(forgotten.state, State.Relearning);
    assert.equal(forgotten.lapses, 1);
    assert.ok(forgotten.due - card.due < DAY, 'back the same day');
    assert.equal(wordState(entry('x', { card: forgotten })), 'learning');
    const relearnt = review(forgotten, Rating.Good, forgotten.due, scheduler);
    assert.equal(relearnt.state, State.Review);
    assert.ok(relearnt.scheduled < before / 2, `${relearnt.scheduled} after ${before} days`);
  }
});

test('the study day turns at 04:00 local time', () => {
  const cases = [
    // [time, study day, its end]
    [at(2026, 12, 12, 0, 0), '2026-12-11', at(2026, 12, 12, 4)],
    [at(2026, 12, 12, 3, 59), '2026-12-11', at(2026, 12, 12, 4)],
    [at(2026, 12, 12, 4, 0), '2026-12-12', at(2026, 12, 13, 4)],
    [at(2026, 12, 12, 23, 59), '2026-12-12', at(2026, 12, 13, 4)],
    [at(2027, 1, 1, 2, 0), '2026-12-31', at(2027, 1, 1, 4)],
    [at(2028, 3, 1, 3, 0), '2028-02-29', at(2028, 3, 1, 4)],
  ];
  for (const [time, day, end] of cases) {
    assert.equal(studyDay(time), day, new Date(time).toString());
    assert.equal(dayEnd(time), end, new Date(time).toString());
  }
  // A review due tomorrow at 05:00 is not due late tonight, nor at 03:59;
  // it is from 04:00.
  const card = { ...review(null, Rating.Easy, NOON, exact), due: at(2026, 12, 13, 5), state: State.Review };
  const book = [entry('soon', { card, first: NOON })];
  const cases2 = [
    [at(2026, 12, 12, 23), 0],
    [at(2026, 12, 13, 3, 59), 0],
    [at(2026, 12, 13, 4, 0), 1],
    [at(2026, 12, 13, 4, 30), 1],
  ];
  for (const [now, n] of cases2) assert.equal(todaysWork(book, now).due.length, n, new Date(now).toString());
});

test('due words first, then new words up to the daily limit', () => {
  const reviewCard = (due) => ({ ...review(null, Rating.Easy, NOON - 9 * DAY, exact), due, state: State.Review });
  const learning = (due) => ({ ...review(null, Rating.Good, NOON - DAY, exact), due });
  const news = (n, from = 0) => Array.from({ length: n }, (_, i) => entry(`new${from + i}`, { added: NOON - DAY + i }));
  const begun = (n, when) => Array.from({ length: n }, (_, i) => entry(`begun${i}`, { card: learning(when + 3 * DAY), first: when }));
  const cases = [
    // [name, book, daily limit, due words, new words]
    ['nothing in the book', [], 20, [], 0],
    ['twenty-five new words, limit 20', news(25), 20, [], 20],
    ['limit changed to 5', news(25), 5, [], 5],
    ['limit 0', news(25), 0, [], 0],
    ['five begun today leave fifteen', [...news(25), ...begun(5, NOON - 3600000)], 20, [], 15],
    ['begun before 04:00 counts for yesterday', [...news(25), ...begun(5, at(2026, 12, 12, 3))], 20, [], 20],
    ['twenty-five begun today leave none', [...news(3), ...begun(25, NOON - 60000)], 20, [], 0],
    ['due reviews, most overdue first', [entry('late', { card: reviewCard(NOON - 2 * DAY), first: 0 }),
      entry('today', { card: reviewCard(NOON + 5 * 3600000), first: 0 }), entry('older', { card: reviewCard(NOON - 5 * DAY), first: 0 }),
      entry('tomorrow', { card: reviewCard(NOON + DAY), first: 0 }), ...news(2)], 20, ['older', 'late', 'today'], 2],
    ['learning steps within 20 minutes come back now', [entry('in10', { card: learning(NOON + 10 * 60000), first: 0 }),
      entry('in30', { card: learning(NOON + 30 * 60000), first: 0 })], 20, ['in10'], 0],
    ['known words never come up', [entry('k', { known: true, card: reviewCard(NOON - DAY) }), entry('k2', { known: true })], 20, [], 0],
  ];
  for (const [name, book, limit, due, fresh] of cases) {
    const work = todaysWork(book, NOON, limit);
    assert.deepEqual(work.due.map((e) => e.word), due, name);
    assert.equal(work.fresh.length, fresh, name);
    assert.equal(todayCount(book, NOON, limit), due.length + fresh, name);
  }
  // New words come oldest first.
  assert.deepEqual(todaysWork(news(4).reverse(), NOON, 2).fresh.map((e) => e.word), ['new0', 'new1']);
});

test('the streak of study days', () => {
  const cases = [
    // [log, now, streak]
    [{}, NOON, 0],
    [{ '2026-12-12': 3 }, NOON, 1],
    [{ '2026-12-10': 3, '2026-12-11': 1, '2026-12-12': 9 }, NOON, 3],
    [{ '2026-12-10': 3, '2026-12-11': 1 }, NOON, 2],
    [{ '2026-12-09': 3, '2026-12-10': 1 }, NOON, 0],
    [{ '2026-12-11': 2 }, at(2026, 12, 12, 3), 1],
    [{ '2026-12-30': 1, '2026-12-31': 1, '2027-01-01': 1 }, at(2027, 1, 1, 20), 3],
  ];
  for (const [log, now, n] of cases) assert.equal(streak(log, now), n, JSON.stringify(log));
});

test('a quiz card\'s result sets the answer', () => {
  const cases = [[true, 1500, Rating.Good], [true, 12000, Rating.Hard], [false, 1500, Rating.Again], [false, 20000, Rating.Again]];
  for (const [right, ms, grade] of cases) assert.equal(quizGrade(right, ms), grade, `${right} ${ms}`);
});
