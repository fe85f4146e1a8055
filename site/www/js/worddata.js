// The site's one reader of the word data: words.json (the compact list
// every learning page loads) and details.json (example sentences and more,
// loaded only where a card or an entry shows them). Columns are looked up
// by name, and a column the data does not have yet reads as empty values.
// Each file is fetched and parsed once a page, however many parts of the
// page ask for it (loadWordData); the dictionary builds its search on
// readWords' items (lexicon.js).

import { inSlices, leaving, leaveSignal, nextTurn, SLICE_MS } from './lib/later.js';

const columnsOf = (data) => {
  const cols = data && Array.isArray(data.columns) ? data.columns : [];
  return (name) => cols.indexOf(name);
};

const list = (v) => (Array.isArray(v) ? v.filter((x) => typeof x === 'string') : []);
const text = (v) => (typeof v === 'string' ? v : '');

// Parts of speech, one a meaning ('' where the data has none).
const posFor = (v, meanings) => {
  const pos = list(v);
  return pos.length === meanings.length && pos.every(Boolean) ? pos : meanings.map((_, k) => pos[k] || '');
};

// { list: [{word, rank, count, meanings, pos, ipa, sure, tags, family}] in
// frequency order, byWord: Map }.
export function readWords(data) {
  const reader = wordReader(data);
  for (let i = 0; i < data.rows.length; i++) reader.take(i);
  return reader.result;
}

// The same in short steps, for work done while the learner may already be
// leaving the page (see inSlices).
export async function readWordsInSlices(data, pause) {
  const reader = wordReader(data);
  await inSlices(data.rows.length, reader.take, pause);
  return reader.result;
}

function wordReader(data) {
  const col = columnsOf(data);
  const [iWord, iCount, iMeanings, iPos, iIpa, iSure, iTags, iFamily] =
    ['word', 'count', 'meanings', 'pos', 'ipa', 'sure', 'tags', 'family'].map(col);
  if (iWord < 0 || iMeanings < 0 || !Array.isArray(data.rows)) throw new Error('words.json has no word or meanings column');
  const words = [];
  const byWord = new Map();
  const rows = data.rows;
  const take = (i) => {
    const row = rows[i];
    const word = row[iWord];
    if (typeof word !== 'string' || !word || byWord.has(word)) return;
    const meanings = list(row[iMeanings]);
    const w = {
      word,
      rank: i + 1,
      count: iCount < 0 || !Number.isFinite(row[iCount]) ? 0 : row[iCount],
      meanings,
      pos: iPos < 0 ? meanings.map(() => '') : posFor(row[iPos], meanings),
      ipa: iIpa < 0 ? '' : text(row[iIpa]),
      sure: iSure < 0 ? true : row[iSure] === 1,
      tags: iTags < 0 ? [] : list(row[iTags]),
      family: iFamily < 0 ? '' : text(row[iFamily]),
    };
    words.push(w);
    byWord.set(word, w);
  };
  return { take, result: { list: words, byWord } };
}

// Map word → {example, us, forms, ownForms}; empty when the file or a column
// is missing. `forms` are counted under the word; `ownForms` are items of
// their own as well (gone, left) that also lead to it.
export function readDetails(data) {
  const reader = detailsReader(data);
  for (let i = 0; i < reader.rows; i++) reader.take(i);
  return reader.result;
}

export async function readDetailsInSlices(data, pause) {
  const reader = detailsReader(data);
  await inSlices(reader.rows, reader.take, pause);
  return reader.result;
}

function detailsReader(data) {
  const col = columnsOf(data);
  const [iWord, iExample, iUs, iForms, iOwnForms, iChecked] = ['word', 'example', 'us', 'forms', 'ownForms', 'checked'].map(col);
  const map = new Map();
  const usable = iWord >= 0 && data && Array.isArray(data.rows);
  const take = (i) => {
    const row = data.rows[i];
    if (typeof row[iWord] !== 'string') return;
    map.set(row[iWord], {
      example: iExample < 0 ? '' : text(row[iExample]),
      us: iUs < 0 ? '' : text(row[iUs]),
      forms: iForms < 0 ? [] : list(row[iForms]),
      ownForms: iOwnForms < 0 ? [] : list(row[iOwnForms]),
      // Older data says nothing about it: its meanings were all reviewed.
      checked: iChecked < 0 ? true : row[iChecked] !== 0,
    });
  };
  return { take, rows: usable ? data.rows.length : 0, result: map };
}

// Exam lists of the `tags` column, in the order a learner meets them.
export const EXAM_TAGS = Object.freeze([
  ['zk', '中考'], ['gk', '高考'], ['cet4', '四级'], ['cet6', '六级'], ['ky', '考研'],
  ['toefl', '托福'], ['ielts', '雅思'], ['gre', 'GRE'], ['ox3000', '牛津3000'],
]);

// "n. 苹果；v. 跑" pieces: each meaning with its part of speech, when known.
export function meaningsWithPos(w) {
  return w.meanings.map((m, i) => ({ pos: w.pos[i] || '', meaning: m }));
}

// Fetches a JSON file; null when it is missing or broken.
export async function fetchJSON(url) {
  try {
    const r = await fetch(url);
    return r.ok ? await r.json() : null;
  } catch {
    return null;
  }
}

// JSON.parse of a data file, in slices. The site's data files keep one row
// a line ({"columns": …, "rows":[ newline, one row a line, ]}): their rows
// are read a block of lines at a time. A file laid out any other way, or a
// block that does not stand on its own, is parsed whole instead, so the
// result (or the error) is always JSON.parse's.
export async function parseJSONInSlices(text, pause = nextTurn, sliceMs = SLICE_MS) {
  const open = text.indexOf('"rows":[\n');
  const close = text.search(/\n\]\s*\}\s*$/);
  if (open < 0 || close < open) return JSON.parse(text);
  const body = open + '"rows":[\n'.length;
  let head;
  try {
    head = JSON.parse(`${text.slice(0, open)}"rows":[]}`);
  } catch {
    return JSON.parse(text);
  }
  const rows = [];
  const BLOCK = 1 << 15;
  let at = body;
  let start = performance.now();
  while (at < close) {
    let end = text.indexOf(',\n[', Math.min(at + BLOCK, close));
    if (end < 0 || end > close) end = close;
    let block;
    try {
      block = JSON.parse(`[${text.slice(at, end)}]`);
    } catch {
      return JSON.parse(text);
    }
    for (const row of block) rows.push(row);
    at = end + 2; // past ",\n"
    if (performance.now() - start >= sliceMs && at < close) {
      await pause();
      start = performance.now();
    }
  }
  head.rows = rows;
  return head;
}

// fetchJSON for work after the first view: the file is parsed in slices,
// and the fetch stops when the page is left.
export async function fetchJSONInSlices(url, pause = nextTurn) {
  try {
    const r = await fetch(url, leaveSignal ? { signal: leaveSignal } : {});
    if (!r.ok) return null;
    const text = await r.text();
    await pause();
    return await parseJSONInSlices(text, pause);
  } catch {
    if (leaving()) await new Promise(() => {});
    return null;
  }
}

// The site's data folder, wherever the page asking is.
const DATA = new URL('../data/', import.meta.url);
const loading = new Map();

// A data file of the site (words.json, details.json, nonwords.json), parsed:
// fetched once a page and shared by every part of it; null when it is
// missing or broken. Parts share the parsed value: they must not change it.
// `inSlices`: parsed in slices (for work after the first view); the first
// part to ask decides.
export function loadWordData(name, { inSlices: sliced = false } = {}) {
  if (!loading.has(name)) {
    const url = new URL(name, DATA).href;
    loading.set(name, sliced ? fetchJSONInSlices(url) : fetchJSON(url));
  }
  return loading.get(name);
}
