// The word data as the learning-loop pages read it: words.json (the compact
// list every page loads) and details.json (example sentences and more,
// loaded only where a card shows them). Columns are looked up by name, and
// a column the data does not have yet reads as empty values.

const columnsOf = (data) => {
  const cols = data && Array.isArray(data.columns) ? data.columns : [];
  return (name) => cols.indexOf(name);
};

const list = (v) => (Array.isArray(v) ? v.filter((x) => typeof x === 'string') : []);
const text = (v) => (typeof v === 'string' ? v : '');

// { list: [{word, rank, meanings, pos, ipa, sure, tags, family}] in
// frequency order, byWord: Map }.
export function readWords(data) {
  const col = columnsOf(data);
  const [iWord, iMeanings, iPos, iIpa, iSure, iTags, iFamily] = ['word', 'meanings', 'pos', 'ipa', 'sure', 'tags', 'family'].map(col);
  if (iWord < 0 || iMeanings < 0 || !Array.isArray(data.rows)) throw new Error('words.json has no word or meanings column');
  const words = [];
  const byWord = new Map();
  data.rows.forEach((row, i) => {
    const word = row[iWord];
    if (typeof word !== 'string' || !word || byWord.has(word)) return;
    const w = {
      word,
      rank: i + 1,
      meanings: list(row[iMeanings]),
      pos: iPos < 0 ? [] : list(row[iPos]),
      ipa: iIpa < 0 ? '' : text(row[iIpa]),
      sure: iSure < 0 ? true : row[iSure] === 1,
      tags: iTags < 0 ? [] : list(row[iTags]),
      family: iFamily < 0 ? '' : text(row[iFamily]),
    };
    words.push(w);
    byWord.set(word, w);
  });
  return { list: words, byWord };
}

// Map word → {example, us, forms}; empty when the file or a column is missing.
export function readDetails(data) {
  const col = columnsOf(data);
  const [iWord, iExample, iUs, iForms] = ['word', 'example', 'us', 'forms'].map(col);
  const map = new Map();
  if (iWord < 0 || !data || !Array.isArray(data.rows)) return map;
  for (const row of data.rows) {
    if (typeof row[iWord] !== 'string') continue;
    map.set(row[iWord], {
      example: iExample < 0 ? '' : text(row[iExample]),
      us: iUs < 0 ? '' : text(row[iUs]),
      forms: iForms < 0 ? [] : list(row[iForms]),
    });
  }
  return map;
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

// Fetches a JSON file of the site relative to `base` (the page's own
// address by default); null when it is missing or broken.
export async function fetchJSON(url) {
  try {
    const r = await fetch(url);
    return r.ok ? await r.json() : null;
  } catch {
    return null;
  }
}
