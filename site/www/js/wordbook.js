// The learner's word book (生词本): one book for the whole site, over the
// page's storage. The words are spread over BUCKETS keys by a hash of the
// word (BOOK_PREFIX + 'b.' + n), each a JSON list with one word a line:
//  - reading 20 000 words is a few dozen reads and parses, not 20 000;
//  - a value that does not parse is read line by line, so corrupt or
//    foreign data costs only the lines it spoils, never the rest;
//  - two pages writing one after another never lose each other's words:
//    every change reads its bucket afresh from storage, changes the one
//    word and writes the bucket back, and a page learns of another page's
//    changes through the browser's `storage` event (watchBook).
// META_KEY holds the layout's version; openBook() migrates older data the
// first time it meets it.
//
// An entry: { word, source, added, known, card, first }. `source` is where
// it came from (SOURCES), `added` and `first` (first review) are times in
// ms, `known` is set when the learner marks the word as known, and `card`
// is the review state the scheduler keeps (null until the first review).

import { dayEnd, dayStart, LEARN_AHEAD_MS, State } from './scheduler.js';
import { inSlices, nextTurn } from './lib/later.js';
import { pageStorage, PREFIX, readJSON, readText, removeKey, writeJSON } from './lib/storage.js';

export const BOOK_PREFIX = `${PREFIX}book.`;
export const META_KEY = `${PREFIX}book`;
export const LOG_KEY = `${BOOK_PREFIX}log`;
export const SETTINGS_KEY = `${BOOK_PREFIX}settings`;
// A glance at the book (its size, when its cards fall due, the next word of
// each kind), rewritten after every change: the review page shows its first
// card from this without reading the whole book (bookSummary below).
export const SUMMARY_KEY = `${BOOK_PREFIX}summary`;
const BUCKET_PREFIX = `${BOOK_PREFIX}b.`;
export const BUCKETS = 64;
export const BOOK_VERSION = 1;
// Changes made by this page: the browser's storage event only tells the
// other pages, so the page's other views (the header's count) hear of
// them through this event on the window.
export const CHANGE_EVENT = 'qcy-book-change';

export const SOURCES = Object.freeze({
  quick: '快速测试',
  slow: '详细测试',
  llk: '连连看',
  dict: '字典',
  plan: '推荐',
});

// The game kept the words a hint was needed for under its own key before
// there was a book; they are the learner's first 生词.
export const OLD_GAME_KEY = 'qingchuanye.llk';

// Which bucket a word lives in; part of the layout, so it never changes.
export function bucketOf(word) {
  let h = 0;
  for (let i = 0; i < word.length; i++) h = (Math.imul(h, 31) + word.charCodeAt(i)) >>> 0;
  return h % BUCKETS;
}

export const bucketKey = (word) => BUCKET_PREFIX + bucketOf(word);

const round = (x) => Math.round(x * 1e4) / 1e4;

// An entry as one short line: [word, source, added, known, first, card],
// card as [due, stability, difficulty, elapsed, scheduled, reps, lapses,
// state, steps, last] or null.
function pack(e) {
  const c = e.card;
  return [e.word, e.source, e.added, e.known ? 1 : 0, e.first,
    c ? [c.due, round(c.stability), round(c.difficulty), c.elapsed, c.scheduled, c.reps, c.lapses, c.state, c.steps, c.last] : null];
}

function unpackCard(a) {
  if (a === null) return null;
  if (!Array.isArray(a) || a.length !== 10) return undefined;
  for (let i = 0; i < 9; i++) if (!Number.isFinite(a[i])) return undefined;
  if (a[9] !== null && !Number.isFinite(a[9])) return undefined;
  // Spelt out field by field: a big book makes tens of thousands of these
  // when it opens.
  return {
    due: a[0], stability: a[1], difficulty: a[2], elapsed: a[3], scheduled: a[4], reps: a[5], lapses: a[6], state: a[7], steps: a[8],
    last: a[9],
  };
}

// A stored line as an entry, or null when it is not one of ours.
export function unpack(a) {
  if (!Array.isArray(a) || a.length !== 6) return null;
  const [word, source, added, known, first, c] = a;
  if (typeof word !== 'string' || !word || !Object.hasOwn(SOURCES, source) || !Number.isFinite(added)) return null;
  const card = unpackCard(c);
  if (card === undefined) return null;
  return { word, source, added, known: known === 1, card, first: Number.isFinite(first) ? first : null };
}

export function formatBucket(entries) {
  return `{"version":${BOOK_VERSION},"words":[\n${entries.map((e) => JSON.stringify(pack(e))).join(',\n')}\n]}`;
}

// The entries of a stored bucket; what cannot be read is left out.
export function parseBucket(text) {
  if (typeof text !== 'string') return [];
  let lines = null;
  try {
    const v = JSON.parse(text);
    lines = v && typeof v === 'object' && Array.isArray(v.words) ? v.words : [];
  } catch {
    // Damaged: every whole line that still reads is kept.
    lines = [];
    for (const line of text.split('\n')) {
      const t = line.trim().replace(/,$/, '');
      if (!t.startsWith('[')) continue;
      try {
        lines.push(JSON.parse(t));
      } catch {
        /* this line is lost */
      }
    }
  }
  const out = [];
  for (const a of lines) {
    const e = unpack(a);
    if (e) out.push(e);
  }
  return out;
}

// Data older than this layout, brought in once.
const MIGRATIONS = [
  // Nothing (or the game's own list) → 1: the game's hinted words become
  // entries from 连连看, added when they are met.
  (book, now) => {
    const old = readJSON(book.storage, OLD_GAME_KEY);
    const hinted = old && typeof old === 'object' && Array.isArray(old.hinted) ? old.hinted : [];
    for (const h of hinted) if (h && typeof h.word === 'string' && h.word) book.add(h.word, 'llk', now);
  },
];

export function storedVersion(storage) {
  const meta = readJSON(storage, META_KEY);
  return meta && Number.isInteger(meta.version) && meta.version > 0 ? meta.version : 0;
}

// Opens the book: runs the migrations this storage has not had yet, then
// reads every word. A newer layout's data is read as far as it is
// understood and never rewritten as older.
export function openBook(storage, now = Date.now()) {
  const book = new WordBook(storage);
  const version = storedVersion(storage);
  if (storage && version < BOOK_VERSION) {
    for (let v = version; v < BOOK_VERSION; v++) MIGRATIONS[v](book, now);
    writeJSON(storage, META_KEY, { version: BOOK_VERSION });
  }
  return book;
}

// The page's own book over its storage, opened the first time a part of the
// page asks: the header's count, the dictionary's buttons, the review page
// and the game share it, so a big book is read once a page, not once a part.
let pageBook = null;
export function openPageBook() {
  if (!pageBook) adoptPageBook(openBook(pageStorage()));
  return pageBook;
}

function adoptPageBook(book) {
  pageBook = book;
  // The glance a page may have shown is put right here, once the real
  // book is read.
  checkSummary(pageBook);
  // Kept up to date for every part that reads it, watching or not.
  if (typeof globalThis.addEventListener === 'function') watchBook(pageBook);
}

// openPageBook() for work after the first view: the buckets are read a few
// at a time (lib/later.js), so a big book does not hold up a click or the
// next page. A part that needs the book at once meanwhile opens it whole,
// and that book is the page's. What other pages write while the buckets are
// read is taken in as it comes. A book still to be migrated is opened whole.
export async function openPageBookInSlices({ pause = nextTurn, target = globalThis, sliceMs } = {}) {
  if (pageBook) return pageBook;
  const storage = pageStorage();
  if (!storage || storedVersion(storage) < BOOK_VERSION) return openPageBook();
  const book = new WordBook(null);
  book.storage = storage;
  const done = new Set();
  const changed = (key) => {
    if (key === null) done.clear(); // storage cleared: every bucket again
    else if (typeof key === 'string' && key.startsWith(BUCKET_PREFIX)) done.delete(Number(key.slice(BUCKET_PREFIX.length)));
  };
  const onStorage = (ev) => { if (!ev.storageArea || ev.storageArea === storage) changed(ev.key); };
  const onChange = (ev) => { if (ev.detail && ev.detail.book && ev.detail.book.storage === storage) changed(ev.detail.key); };
  const listen = target && typeof target.addEventListener === 'function';
  if (listen) {
    target.addEventListener('storage', onStorage);
    target.addEventListener(CHANGE_EVENT, onChange);
  }
  try {
    // Until every bucket has been read since its last change.
    while (!pageBook && done.size < BUCKETS) {
      const left = [];
      for (let b = 0; b < BUCKETS; b++) if (!done.has(b)) left.push(b);
      await inSlices(left.length, (k) => {
        if (pageBook) return;
        book.takeBucket(left[k], readText(storage, BUCKET_PREFIX + left[k]));
        done.add(left[k]);
      }, pause, sliceMs);
    }
  } finally {
    if (listen) {
      target.removeEventListener('storage', onStorage);
      target.removeEventListener(CHANGE_EVENT, onChange);
    }
  }
  if (!pageBook) adoptPageBook(book);
  return pageBook;
}

export class WordBook {
  constructor(storage) {
    this.storage = storage;
    this.map = new Map();
    this.inBucket = Array.from({ length: BUCKETS }, () => new Set());
    this.reload();
  }

  reload() {
    this.map.clear();
    for (let b = 0; b < BUCKETS; b++) this.takeBucket(b, this.storage ? readText(this.storage, BUCKET_PREFIX + b) : null);
  }

  // Replaces what this book holds of bucket b by the stored text.
  takeBucket(b, text) {
    for (const w of this.inBucket[b]) this.map.delete(w);
    const words = new Set();
    for (const e of parseBucket(text)) {
      if (bucketOf(e.word) !== b) continue;
      this.map.set(e.word, e);
      words.add(e.word);
    }
    this.inBucket[b] = words;
  }

  // Another page changed `key` (the browser's storage event): take its
  // value; a null key means storage was cleared.
  sync(key, newValue) {
    if (key === null) { this.reload(); return true; }
    if (typeof key !== 'string' || !key.startsWith(BUCKET_PREFIX)) return false;
    const b = Number(key.slice(BUCKET_PREFIX.length));
    if (!Number.isInteger(b) || b < 0 || b >= BUCKETS) return false;
    this.takeBucket(b, newValue);
    return true;
  }

  get size() { return this.map.size; }

  has(word) { return this.map.has(word); }

  get(word) { return this.map.get(word) || null; }

  entries() { return [...this.map.values()]; }

  // The word's value as storage has it now, which another page may have
  // changed since this one read it (its whole bucket is read again).
  fresh(word) {
    const b = bucketOf(word);
    this.takeBucket(b, this.storage ? readText(this.storage, BUCKET_PREFIX + b) : null);
    return this.get(word);
  }

  saveBucket(b) {
    const key = BUCKET_PREFIX + b;
    const text = formatBucket([...this.inBucket[b]].map((w) => this.map.get(w)));
    let kept = false;
    try {
      this.storage.setItem(key, text);
      kept = true;
    } catch {
      /* full or refused: kept in this page only */
    }
    this.announce(key, text);
    this.summaryLater();
    return kept;
  }

  // The summary is written once the current batch of changes is done (a
  // list of words added one by one writes it once), before the page's
  // task ends.
  summaryLater() {
    if (this.summaryPending || !this.storage) return;
    this.summaryPending = true;
    queueMicrotask(() => {
      this.summaryPending = false;
      writeSummary(this.storage, this);
    });
  }

  write(entry) {
    const b = bucketOf(entry.word);
    this.map.set(entry.word, entry);
    this.inBucket[b].add(entry.word);
    return this.saveBucket(b);
  }

  announce(key, newValue) {
    if (typeof globalThis.dispatchEvent !== 'function' || typeof globalThis.CustomEvent !== 'function') return;
    globalThis.dispatchEvent(new CustomEvent(CHANGE_EVENT, { detail: { key, newValue, book: this } }));
  }

  // 'added'; 'exists' when it is there already (its source and date stay);
  // 'again' when it was marked known and goes back to study.
  add(word, source, now = Date.now()) {
    if (typeof word !== 'string' || !word || !Object.hasOwn(SOURCES, source)) throw new Error(`cannot add ${word} from ${source}`);
    const entry = this.fresh(word);
    if (entry && entry.known) {
      this.write({ ...entry, known: false });
      return 'again';
    }
    if (entry) return 'exists';
    this.write({ word, source, added: now, known: false, card: null, first: null });
    return 'added';
  }

  // Adds each word, a millisecond apart so that they are learnt in the
  // order given; returns how many were new to the book.
  addAll(words, source, now = Date.now()) {
    let added = 0;
    words.forEach((w, i) => { if (this.add(w, source, now + i) !== 'exists') added++; });
    return added;
  }

  remove(word) {
    if (!this.fresh(word)) return false;
    const b = bucketOf(word);
    this.map.delete(word);
    this.inBucket[b].delete(word);
    this.saveBucket(b);
    return true;
  }

  markKnown(word, known = true) {
    const entry = this.fresh(word);
    if (!entry) return false;
    this.write({ ...entry, known });
    return true;
  }

  // The scheduler's new state for a word after a review at `now`.
  setCard(word, card, now = Date.now()) {
    const entry = this.fresh(word);
    if (!entry) return false;
    this.write({ ...entry, card, first: entry.first ?? now });
    return true;
  }
}

// Keeps `book` up to date with what other pages, and other books of this
// page, write; onChange() after.
export function watchBook(book, onChange = () => {}, target = globalThis) {
  target.addEventListener('storage', (ev) => {
    if (ev.storageArea && ev.storageArea !== book.storage) return;
    if (book.sync(ev.key, ev.newValue)) onChange(ev.key);
  });
  target.addEventListener(CHANGE_EVENT, (ev) => {
    const { key, newValue, book: writer } = ev.detail || {};
    if (writer === book) onChange(key);
    else if (writer && writer.storage === book.storage && book.sync(key, newValue)) onChange(key);
  });
}

// ---- the summary: the review page's first card before the book is read ----
//
// { v, at, size, fresh, review, learning, firsts, next }: `at` is when it
// was made; `fresh` how many words wait for their first review; `review`
// and `learning` the due times, in order, of the cards in review and of the
// cards still being learnt; `firsts` the first-review times since the study
// day of `at` began (what counts against today's new words); `next` the
// earliest-due card of each kind and the first new word, packed as in a
// bucket. Counting and picking the first card from it gives what
// todaysWork() gives over the whole book, for any time from `at` on.
//
// It is never trusted over the book: a page that reads the book checks it
// (checkSummary) and writes it again when it differs, and one that cannot
// be read, is from the future or is missing is not used at all.

const SUMMARY_VERSION = 1;

const byDue = (a, b) => a.card.due - b.card.due || (a.word < b.word ? -1 : 1);
const byAdded = (a, b) => a.added - b.added || (a.word < b.word ? -1 : 1);

export function bookSummary(entries, at) {
  const review = [];
  const learning = [];
  const firsts = [];
  let fresh = 0;
  let nextReview = null;
  let nextLearning = null;
  let nextFresh = null;
  const start = dayStart(at);
  for (const e of entries) {
    if (e.known) continue;
    if (!e.card) {
      fresh++;
      if (!nextFresh || byAdded(e, nextFresh) < 0) nextFresh = e;
      continue;
    }
    if (e.first !== null && e.first >= start) firsts.push(e.first);
    if (e.card.state === State.Review) {
      review.push(e.card.due);
      if (!nextReview || byDue(e, nextReview) < 0) nextReview = e;
    } else {
      learning.push(e.card.due);
      if (!nextLearning || byDue(e, nextLearning) < 0) nextLearning = e;
    }
  }
  const up = (a, b) => a - b;
  return {
    v: SUMMARY_VERSION, at, size: entries.length, fresh, review: review.sort(up), learning: learning.sort(up), firsts: firsts.sort(up),
    next: [nextReview, nextLearning, nextFresh].map((e) => (e ? pack(e) : null)),
  };
}

export function writeSummary(storage, book, at = Date.now()) {
  if (!writeJSON(storage, SUMMARY_KEY, bookSummary(book.entries(), at))) {
    // A summary left from before would no longer match the book.
    removeKey(storage, SUMMARY_KEY);
  }
}

// Writes the summary again unless the stored one is what the book gives.
export function checkSummary(book, now = Date.now()) {
  if (!book.storage) return false;
  const text = readText(book.storage, SUMMARY_KEY);
  const stored = readSummary(book.storage, now);
  if (stored && text === JSON.stringify(bookSummary(book.entries(), stored.at))) return true;
  writeSummary(book.storage, book, now);
  return false;
}

const ascending = (a) => Array.isArray(a) && a.every((x, i) => Number.isFinite(x) && (i === 0 || a[i - 1] <= x));

// The stored summary when it is whole and not from after `now`, else null.
export function readSummary(storage, now = Date.now()) {
  const v = readJSON(storage, SUMMARY_KEY);
  if (!v || typeof v !== 'object' || v.v !== SUMMARY_VERSION || !Number.isFinite(v.at) || v.at > now) return null;
  if (!Number.isInteger(v.size) || !Number.isInteger(v.fresh) || v.size < 0 || v.fresh < 0) return null;
  if (!ascending(v.review) || !ascending(v.learning) || !ascending(v.firsts)) return null;
  if (v.fresh + v.review.length + v.learning.length > v.size) return null;
  if (!Array.isArray(v.next) || v.next.length !== 3) return null;
  const next = v.next.map((a) => (a === null ? null : unpack(a)));
  const [r, l, f] = next;
  // Each must be of its kind, and be there exactly when its kind has words.
  if (next.some((e, i) => (e === null) !== (v.next[i] === null) || (e && e.known))) return null;
  if (!r !== !v.review.length || (r && (!r.card || r.card.state !== State.Review || r.card.due !== v.review[0]))) return null;
  if (!l !== !v.learning.length || (l && (!l.card || l.card.state === State.Review || l.card.due !== v.learning[0]))) return null;
  if (!f !== !v.fresh || (f && f.card)) return null;
  return { ...v, next };
}

// Counts before `limit` in an ascending list.
function countBelow(list, limit) {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (list[mid] < limit) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// From a summary (readSummary): the book's size, how many cards are due
// and new words are waiting at `now`, and the first card of today's work,
// as todaysWork() would give them; null without a summary.
export function summaryWork(summary, now, dailyNew = 20) {
  if (!summary || now < summary.at) return null;
  const end = dayEnd(now);
  const ahead = now + LEARN_AHEAD_MS;
  const due = countBelow(summary.review, end) + countBelow(summary.learning, ahead);
  const newToday = countBelow(summary.firsts, end) - countBelow(summary.firsts, dayStart(now));
  const fresh = Math.min(summary.fresh, Math.max(0, dailyNew - newToday));
  const [r, l, f] = summary.next;
  let first = null;
  if (due) {
    const candidates = [r && r.card.due < end ? r : null, l && l.card.due < ahead ? l : null].filter(Boolean);
    first = candidates.sort(byDue)[0];
  } else if (fresh) {
    first = f;
  }
  return { size: summary.size, due, fresh, first };
}

// ---- the review log and settings, small values of their own ----

// Reviews per study day, {'2026-12-12': 14, …}, as the progress page draws them.
export function loadLog(storage) {
  const v = readJSON(storage, LOG_KEY);
  const days = {};
  if (v && typeof v === 'object' && v.days && typeof v.days === 'object') {
    for (const [d, n] of Object.entries(v.days)) if (/^\d{4}-\d\d-\d\d$/.test(d) && Number.isInteger(n) && n > 0) days[d] = n;
  }
  return days;
}

export function logReview(storage, day) {
  const days = loadLog(storage);
  days[day] = (days[day] || 0) + 1;
  // A year and more of days is plenty for the charts.
  const kept = Object.keys(days).sort().slice(-400);
  writeJSON(storage, LOG_KEY, { days: Object.fromEntries(kept.map((d) => [d, days[d]])) });
}

export const DEFAULT_DAILY_NEW = 20;

export function loadSettings(storage) {
  const v = readJSON(storage, SETTINGS_KEY);
  const n = v && Number.isInteger(v.dailyNew) && v.dailyNew >= 0 && v.dailyNew <= 500 ? v.dailyNew : DEFAULT_DAILY_NEW;
  return { dailyNew: n };
}

export function saveSettings(storage, settings) {
  return writeJSON(storage, SETTINGS_KEY, { dailyNew: settings.dailyNew });
}
