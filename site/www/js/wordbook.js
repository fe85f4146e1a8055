// The learner's word book (生词本): one book for the whole site, over the
// page's storage. Each word is its own key (BOOK_PREFIX + 'w.' + word), so
//  - a corrupt or foreign value costs only that one word, never the rest;
//  - two pages writing at once never overwrite each other's words: every
//    change reads the word's current value from storage, changes it and
//    writes it back, and a page learns of another page's changes through
//    the browser's `storage` event (watchBook).
// META_KEY holds the layout's version; openBook() migrates older data the
// first time it meets it.
//
// An entry: { word, source, added, known, card, first }. `source` is where
// it came from (SOURCES), `added` and `first` (first review) are times in
// ms, `known` is set when the learner marks the word as known, and `card`
// is the review state the scheduler keeps (null until the first review).

import { PREFIX, readJSON, readText, removeKey, writeJSON } from './lib/storage.js';

export const BOOK_PREFIX = `${PREFIX}book.`;
export const META_KEY = `${PREFIX}book`;
export const LOG_KEY = `${BOOK_PREFIX}log`;
export const SETTINGS_KEY = `${BOOK_PREFIX}settings`;
const WORD_PREFIX = `${BOOK_PREFIX}w.`;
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

const CARD_FIELDS = ['due', 'stability', 'difficulty', 'elapsed', 'scheduled', 'reps', 'lapses', 'state', 'steps'];

function validCard(c) {
  if (c === null) return true;
  if (!c || typeof c !== 'object' || Array.isArray(c)) return false;
  if (!CARD_FIELDS.every((f) => Number.isFinite(c[f]))) return false;
  return c.last === null || Number.isFinite(c.last);
}

// A stored value as an entry, or null when it is not one of ours.
export function parseEntry(word, text) {
  if (typeof text !== 'string') return null;
  let v;
  try {
    v = JSON.parse(text);
  } catch {
    return null;
  }
  if (!v || typeof v !== 'object' || Array.isArray(v) || v.word !== word) return null;
  if (!Object.hasOwn(SOURCES, v.source) || !Number.isFinite(v.added)) return null;
  const card = v.card === undefined ? null : v.card;
  if (!validCard(card)) return null;
  return {
    word,
    source: v.source,
    added: v.added,
    known: v.known === true,
    card,
    first: Number.isFinite(v.first) ? v.first : null,
  };
}

function keysOf(storage) {
  const keys = [];
  try {
    for (let i = 0; i < storage.length; i++) keys.push(storage.key(i));
  } catch {
    /* what could be listed */
  }
  return keys;
}

// Data older than this layout, brought in once.
const MIGRATIONS = [
  // Nothing (or the game's own list) → 1: the game's hinted words become
  // entries from 连连看, added when they are met.
  (storage, now) => {
    const old = readJSON(storage, OLD_GAME_KEY);
    const hinted = old && typeof old === 'object' && Array.isArray(old.hinted) ? old.hinted : [];
    for (const h of hinted) {
      if (!h || typeof h.word !== 'string' || !h.word) continue;
      const key = WORD_PREFIX + h.word;
      if (readText(storage, key) !== null) continue;
      writeJSON(storage, key, { word: h.word, source: 'llk', added: now, known: false, card: null, first: null });
    }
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
  const version = storedVersion(storage);
  if (storage && version < BOOK_VERSION) {
    for (let v = version; v < BOOK_VERSION; v++) MIGRATIONS[v](storage, now);
    writeJSON(storage, META_KEY, { version: BOOK_VERSION });
  }
  return new WordBook(storage);
}

export class WordBook {
  constructor(storage) {
    this.storage = storage;
    this.map = new Map();
    this.reload();
  }

  reload() {
    this.map.clear();
    if (!this.storage) return;
    for (const key of keysOf(this.storage)) {
      if (typeof key !== 'string' || !key.startsWith(WORD_PREFIX)) continue;
      const word = key.slice(WORD_PREFIX.length);
      const entry = parseEntry(word, readText(this.storage, key));
      if (entry) this.map.set(word, entry);
    }
  }

  // Another page changed `key` (the browser's storage event): take its
  // value; a null key means storage was cleared.
  sync(key, newValue) {
    if (key === null) { this.reload(); return true; }
    if (typeof key !== 'string' || !key.startsWith(WORD_PREFIX)) return false;
    const word = key.slice(WORD_PREFIX.length);
    const entry = newValue === null ? null : parseEntry(word, newValue);
    if (entry) this.map.set(word, entry);
    else this.map.delete(word);
    return true;
  }

  get size() { return this.map.size; }

  has(word) { return this.map.has(word); }

  get(word) { return this.map.get(word) || null; }

  entries() { return [...this.map.values()]; }

  // The word's value as storage has it now, which another page may have
  // changed since this one read it.
  fresh(word) {
    const entry = parseEntry(word, readText(this.storage, WORD_PREFIX + word));
    if (entry) this.map.set(word, entry);
    else this.map.delete(word);
    return entry;
  }

  write(entry) {
    this.map.set(entry.word, entry);
    const kept = writeJSON(this.storage, WORD_PREFIX + entry.word, entry);
    this.announce(WORD_PREFIX + entry.word, JSON.stringify(entry));
    return kept;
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

  // Adds each word; returns how many were new to the book.
  addAll(words, source, now = Date.now()) {
    let added = 0;
    for (const w of words) if (this.add(w, source, now) !== 'exists') added++;
    return added;
  }

  remove(word) {
    const had = this.fresh(word) !== null;
    this.map.delete(word);
    removeKey(this.storage, WORD_PREFIX + word);
    this.announce(WORD_PREFIX + word, null);
    return had;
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
