// The learner's dictionary: every word of data/words.json looked up in
// English or Chinese, one entry per word, and the picture that shows a
// word's main sense. Plain functions over plain data, shared by the page and
// node's test runner.
//
// English search, better first:
//   exact   the headword itself, any case                 apple, Monday
//   form    a headword the text is an inflected form of   went → go, cats → cat
//   prefix  headwords starting with the text, common first app → apple, apply
// then the pictures whose names or keywords match (dictionary.js), and, when
// the text is no headword (nor, once details.json is in, a form of one), the
// words one typing mistake away (one letter added, dropped, changed, or two
// neighbours swapped): 您是不是要找.
//
// Chinese search finds the English words whose meanings match, better first:
//   meaning          a meaning is the text         水 → water, swim
//   meaning-prefix   a meaning starts with it      水 → fruit (水果)
//   meaning-part     a meaning holds it elsewhere  果 → apple (苹果)
// Within each, a word listing the meaning earlier comes first (its main
// sense), then the more frequent word.
//
// Forms come from details.json (`forms`) once it is loaded; before that, and
// for data without it, plain regular endings are tried (-s, -es, -ies, -ed,
// -ing, -er, -est with a doubled consonant or a dropped e), but only ones that
// end at a headword.

import { buildIndex, isChinese, normalize, search as searchPictures } from './dictionary.js';
import { readDetails, readWords } from './worddata.js';

export const EXAMS = Object.freeze([
  ['zk', '中考'], ['gk', '高考'], ['cet4', '四级'], ['cet6', '六级'], ['ky', '考研'],
  ['toefl', '托福'], ['ielts', '雅思'], ['gre', 'GRE'], ['ox3000', '牛津 3000'],
]);
const EXAM_NAMES = new Map(EXAMS);

// Frequency bands by rank in the corpus list (most frequent first).
export const BANDS = Object.freeze([
  { upTo: 1000, stars: 5, zh: '最常用' },
  { upTo: 3000, stars: 4, zh: '常用' },
  { upTo: 6000, stars: 3, zh: '较常用' },
  { upTo: 12000, stars: 2, zh: '一般' },
  { upTo: Infinity, stars: 1, zh: '少用' },
]);

// Keywords the picture data carries that are chat slang or emoji talk, not
// words to learn. Words not in the word list at all are dropped as well;
// these are the ones that would slip through if the list ever had them.
const SLANG = new Set(['lol', 'rofl', 'lmao', 'omg', 'xoxo', 'bae', 'btw', 'wtf', 'tbh', 'smh', 'yolo',
  'brb', 'idk', 'imo', 'ily', 'fml', 'ftw', 'haha', 'hehe', 'xd', 'yay', 'woohoo', 'meh', 'emoji', 'emoticon']);

// Pictures chosen by hand where the names do not lead to the word's main
// sense (a colour is a coloured circle, a number its keycap), and null where
// a picture found by name shows another sense.
export const PICTURES = Object.freeze({
  // colours, numbers
  red: '🔴', orange: '🍊', yellow: '🟡', green: '🟢', blue: '🔵', purple: '🟣', brown: '🟤',
  black: '⚫', white: '⚪',
  zero: '0️⃣', one: '1️⃣', two: '2️⃣', three: '3️⃣', four: '4️⃣', five: '5️⃣', six: '6️⃣',
  seven: '7️⃣', eight: '8️⃣', nine: '9️⃣', ten: '🔟', hundred: '💯', number: '🔢',
  first: '🥇', second: '🥈', third: '🥉',
  // weather, nature, time
  water: '💧', rain: '🌧️', rainy: '🌧️', snow: '❄️', cloud: '☁️', cloudy: '☁️', wind: '🌬️', windy: '🌬️',
  fog: '🌫️', storm: '⛈️', thunder: '⛈️', weather: '⛅', rainbow: '🌈', moon: '🌙', star: '⭐', fire: '🔥',
  tree: '🌳', flower: '🌸', leaf: '🍃', sea: '🌊', beach: '🏖️', night: '🌃', morning: '🌅', evening: '🌆',
  spring: '🌸', winter: '☃️', autumn: '🍂', watch: '⌚', week: '📅', hour: '⌛', minute: '⏱️',
  // people and family
  mother: '👩', father: '👨', mom: '👩', dad: '👨', grandmother: '👵', grandfather: '👴', grandma: '👵',
  grandpa: '👴', son: '👦', daughter: '👧', parent: '👪', child: '🧒', baby: '👶', friend: '🧑‍🤝‍🧑',
  // food
  book: '📕', milk: '🥛', tea: '🍵', coffee: '☕', rice: '🍚', soup: '🍲', meat: '🥩', egg: '🥚',
  cheese: '🧀', chocolate: '🍫', sandwich: '🥪', juice: '🧃', vegetable: '🥦',
  chicken: '🐔', dog: '🐕', cat: '🐈', horse: '🐎', pig: '🐖', cow: '🐄', mouse: '🐁', rabbit: '🐇',
  tiger: '🐅', monkey: '🐒', dragon: '🐉',
  // body, feelings
  hand: '✋', heart: '❤️', eye: '👁️', face: '🙂', arm: '💪', finger: '👆',
  hot: '🥵', cold: '🥶', sunny: '☀️', happy: '😊', sad: '😢', angry: '😠', tired: '😫', afraid: '😨',
  scared: '😱', sick: '🤒', laugh: '😂', cry: '😭', smile: '😄', excited: '🤩', bored: '🥱', love: '❤️',
  // things, school, places
  ball: '⚽', football: '⚽', soccer: '⚽', clock: '🕐', phone: '📱', computer: '💻', car: '🚗', ship: '🚢',
  plane: '✈️', airplane: '✈️', bike: '🚲', bicycle: '🚲', train: '🚆', boat: '⛵', taxi: '🚕', subway: '🚇',
  bus: '🚌', teacher: '🧑‍🏫', student: '🧑‍🎓', apple: '🍎',
  school: '🏫', hospital: '🏥', home: '🏠', house: '🏠', city: '🏙️', office: '🏢', shop: '🏪', museum: '🏛️',
  bridge: '🌉', restaurant: '🍽️', paper: '📄', music: '🎵', art: '🎨', test: '📝', exam: '📝',
  homework: '📝', library: '📚', ruler: '📏', question: '❓', bag: '👜', math: '🧮',
  run: '🏃', dance: '💃', swim: '🏊', ski: '🎿', sport: '🏅',
  shirt: '👕', shoe: '👟', hat: '👒', tie: '👔', jacket: '🧥', boot: '👢',
  dress: '👗', sock: '🧦', glove: '🧤', coat: '🧥', scarf: '🧣', jeans: '👖', pants: '👖',
  ice: '🧊', key: '🔑', bed: '🛏️', door: '🚪',
  // found by name, but showing another sense than the word's main one
  table: null, fan: null, mate: null, head: null, sake: null, cool: null,
});

// Plain regular endings that may lead back to a headword, likeliest first.
export function regularBases(word) {
  const w = word;
  const out = [];
  const add = (b) => { if (b.length >= 2 && b !== w && !out.includes(b)) out.push(b); };
  const undouble = (stem) => (/([b-df-hj-np-tv-z])\1$/.test(stem) ? stem.slice(0, -1) : null);
  if (w.length < 3) return out;
  if (w.endsWith('ies') && w.length > 4) add(w.slice(0, -3) + 'y');
  if (/(?:ch|sh|ss|x|z|o)es$/.test(w)) add(w.slice(0, -2));
  if (w.endsWith('s') && !w.endsWith('ss') && !w.endsWith('us') && !w.endsWith('is')) add(w.slice(0, -1));
  for (const end of ['ed', 'ing', 'er', 'est']) {
    if (!w.endsWith(end) || w.length < end.length + 2) continue;
    const stem = w.slice(0, -end.length);
    if (end !== 'ing' && stem.endsWith('i')) add(stem.slice(0, -1) + 'y');
    add(stem);
    const single = undouble(stem);
    if (single) add(single);
    add(stem + 'e');
  }
  return out;
}

// Does a differ from b by at most one typing mistake: one letter added,
// dropped or changed, or two neighbouring letters swapped?
export function withinOneEdit(a, b) {
  if (a === b) return true;
  let la = a.length;
  let lb = b.length;
  if (Math.abs(la - lb) > 1) return false;
  if (la < lb) { [a, b] = [b, a]; [la, lb] = [lb, la]; }
  let i = 0;
  while (i < lb && a[i] === b[i]) i++;
  if (la !== lb) return a.slice(i + 1) === b.slice(i);
  if (a.slice(i + 1) === b.slice(i + 1)) return true;
  return a[i] === b[i + 1] && a[i + 1] === b[i] && a.slice(i + 2) === b.slice(i + 2);
}

function lowerBound(sorted, s) {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid] < s) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

function upperBound(sorted, x) {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid] <= x) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

function* startingWith(sorted, prefix) {
  for (let i = lowerBound(sorted, prefix); i < sorted.length && sorted[i].startsWith(prefix); i++) yield sorted[i];
}

// A hit of a meaning is packed in one number, the place of the meaning in
// the word's list first and the word's rank second, so that a plain numeric
// sort of a tier orders it (a single character such as 人 meets thousands).
const AT = 1 << 22;

function pushTo(map, key, value) {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

// The word list (and, if given, the picture data and details) made ready
// for searching: the items are worddata.js's, with what an entry adds (the
// search key, and the example, American IPA and forms once details.json is
// in).
//
// Only what the dictionary's first view needs is built here: the items,
// the headword index and the pictures. The indexes of the Chinese meanings,
// of sorted headwords and of headword lengths are built the first time a
// search needs them, or earlier by completeLexicon() once the page is drawn.
export function buildLexicon(wordsData, { emoji = null, details = null } = {}) {
  const items = readWords(wordsData).list;
  const byKey = new Map();
  for (const item of items) {
    item.key = item.word.toLowerCase();
    item.example = '';
    item.us = '';
    item.forms = [];
    pushTo(byKey, item.key, item);
  }
  const lex = {
    items,
    byKey,
    keys: null,
    byLength: null,
    byMeaning: null,
    meanings: null,
    meaningText: null,
    forms: new Map(),
    hasForms: false,
    hasDetails: false,
    pictures: null,
    pictureOf: new Map(),
    depicts: new Map(),
  };
  if (emoji) attachPictures(lex, emoji);
  if (details) addDetails(lex, details);
  return lex;
}

// Headwords in code-unit order, for prefix search.
function sortedKeys(lex) {
  if (!lex.keys) lex.keys = [...lex.byKey.keys()].sort();
  return lex.keys;
}

// Headwords by length, for the near misses of a typo.
function keysByLength(lex) {
  if (!lex.byLength) {
    const byLength = [];
    for (const key of lex.byKey.keys()) (byLength[key.length] ||= []).push(key);
    lex.byLength = byLength;
  }
  return lex.byLength;
}

// The Chinese side: meaning → hits, the meanings sorted for prefix search,
// and all of them joined for the search inside a meaning.
function meaningIndex(lex) {
  if (lex.byMeaning) return lex;
  const byMeaning = new Map();
  for (const item of lex.items) {
    // Keyed as a query is normalised: NFKC turns the data's … into ..., so
    // 在…之前 typed or pasted finds itself.
    item.meanings.forEach((m, at) => pushTo(byMeaning, normalize(m), at * AT + item.rank - 1));
  }
  const meanings = [...byMeaning.keys()].sort();
  const starts = new Int32Array(meanings.length);
  let at = 0;
  meanings.forEach((m, k) => { starts[k] = at; at += m.length + 1; });
  lex.byMeaning = byMeaning;
  lex.meanings = meanings;
  lex.meaningText = { text: meanings.join('\n'), starts };
  return lex;
}

// Builds now what buildLexicon left for later, so the learner's first
// search does not wait for it; the page calls this once it is drawn.
export function completeLexicon(lex) {
  sortedKeys(lex);
  keysByLength(lex);
  meaningIndex(lex);
  // The pictures' own word tables are built on first use too.
  if (lex.pictures) void lex.pictures.en;
  return lex;
}

// details.json: example sentence, American IPA and inflected forms, by word.
export function addDetails(lex, detailsData) {
  for (const [word, d] of readDetails(detailsData)) {
    const item = (lex.byKey.get(word.toLowerCase()) || []).find((it) => it.word === word);
    if (!item) continue;
    item.example = d.example;
    item.us = d.us;
    item.checked = d.checked;
    // Forms counted under the word, then forms that are entries of their
    // own as well (gone, left): both lead to the word.
    item.forms = [...d.forms, ...d.ownForms];
    for (const f of item.forms) {
      const key = normalize(f);
      if (key && key !== item.key) pushTo(lex.forms, key, item);
    }
  }
  lex.hasForms = lex.forms.size > 0;
  lex.hasDetails = true;
  return lex;
}

// Is an English keyword of the picture data a word a learner should see?
export function isVocabulary(lex, keyword) {
  const words = normalize(keyword).split(/[^\p{L}']+/u).filter(Boolean);
  if (!words.length) return false;
  return words.every((w) => !SLANG.has(w)
    && (lex.byKey.has(w) || regularBases(w).some((b) => lex.byKey.has(b))));
}

function zhFieldsOf(entry) {
  return [normalize(entry.zh), ...entry.kz.map(normalize)].filter(Boolean);
}

// A picture shows a word's main sense when it is named by the word (or the
// word ends its name: red apple → apple) and its Chinese name or keywords
// hold the word's first meaning: fan is first 粉丝 in the data, so the
// folding hand fan is not its picture.
function depictsMainSense(entry, item) {
  const first = item.meanings[0];
  if (!first) return false;
  return zhFieldsOf(entry).some((f) => f.includes(first) || (f.length >= 2 && first.includes(f)));
}

// What the picture data means for this word list: the keywords of each
// picture that are no words to learn ([entry index, [keywords]], only for
// pictures that have some), and the picture of each word ([key, entry
// index], in the order the words were linked). The data build stores this
// in emoji.json (`learner`) so the page only reads it; for data without it
// the page works it out here, with the same result.
export function linkPictures(lex, emoji) {
  // A keyword comes back on many pictures (face, animal): judged once.
  const verdicts = new Map();
  const vocabulary = (k) => {
    let v = verdicts.get(k);
    if (v === undefined) verdicts.set(k, (v = isVocabulary(lex, k)));
    return v;
  };
  const unfit = [];
  const byEmoji = new Map();
  const chosen = new Map(); // key → [score, entry index]
  emoji.entries.forEach((e, index) => {
    const dropped = e.ke.filter((k) => !vocabulary(k));
    if (dropped.length) unfit.push([index, dropped]);
    byEmoji.set(e.c, index);
    const name = normalize(e.en);
    const words = name.split(/[^\p{L}']+/u).filter(Boolean);
    if (!words.length || name.includes(':')) return;
    const last = words[words.length - 1];
    const candidates = name === last ? [[last, 0]] : [[name, 0], [last, words.length]];
    for (const [key, score] of candidates) {
      const item = (lex.byKey.get(key) || [])[0];
      if (!item || !depictsMainSense(e, item)) continue;
      const cur = chosen.get(key);
      if (!cur || score < cur[0]) chosen.set(key, [score, index]);
    }
  });
  const pictureOf = new Map([...chosen].map(([key, [, index]]) => [key, index]));
  for (const [key, c] of Object.entries(PICTURES)) {
    if (c === null) pictureOf.delete(key);
    else if (byEmoji.has(c) && lex.byKey.has(key)) pictureOf.set(key, byEmoji.get(c));
  }
  return { words: lex.items.length, unfit, pictureOf: [...pictureOf] };
}

// Links stored by the data build, if they were made for this word list: an
// emoji.json older than its words.json is worked out again.
function storedLinks(lex, emoji) {
  const links = emoji.learner;
  if (!links || links.words !== lex.items.length || !Array.isArray(links.unfit) || !Array.isArray(links.pictureOf)) return null;
  const n = emoji.entries.length;
  const fits = links.pictureOf.every(([key, index]) => lex.byKey.has(key) && index >= 0 && index < n)
    && links.unfit.every(([index, dropped]) => index >= 0 && index < n && Array.isArray(dropped));
  return fits ? links : null;
}

function attachPictures(lex, emoji) {
  const links = storedLinks(lex, emoji) || linkPictures(lex, emoji);
  // Slang and chat keywords are kept out of what the learner sees and of
  // what a search matches.
  const entries = emoji.entries.slice();
  for (const [index, dropped] of links.unfit) {
    const e = entries[index];
    entries[index] = { ...e, ke: e.ke.filter((k) => !dropped.includes(k)) };
  }
  lex.pictures = buildIndex({ ...emoji, entries });
  for (const [key, index] of links.pictureOf) lex.pictureOf.set(key, lex.pictures.entries[index]);
  for (const [key, entry] of lex.pictureOf) pushTo(lex.depicts, entry.emoji, key);
}

export function pictureOf(lex, item) {
  return lex.pictureOf.get(item.key) || null;
}

// The English words in the data for a keyword: the headword itself, else the
// lemma its form leads to.
function formLemmas(lex, key) {
  if (lex.hasForms) return lex.forms.get(key) || [];
  const out = [];
  for (const base of regularBases(key)) for (const item of lex.byKey.get(base) || []) if (!out.includes(item)) out.push(item);
  return out;
}

// Headwords one typing mistake from the text, most frequent first.
export function nearMisses(lex, text, limit = 5) {
  const q = normalize(text);
  if (!q || isChinese(q)) return [];
  const found = [];
  for (let len = Math.max(1, q.length - 1); len <= q.length + 1; len++) {
    for (const key of keysByLength(lex)[len] || []) {
      if (key !== q && withinOneEdit(q, key)) found.push(lex.byKey.get(key)[0]);
    }
  }
  return found.sort((a, b) => a.rank - b.rank).slice(0, limit);
}

function byRank(a, b) {
  return a.rank - b.rank;
}

function searchEnglish(lex, q, typed) {
  const results = [];
  const seen = new Set();
  const add = (item, match, via) => {
    if (seen.has(item)) return;
    seen.add(item);
    results.push(via ? { item, match, via } : { item, match });
  };
  // Written as typed first: "May" the month before "may" the verb.
  const exact = [...(lex.byKey.get(q) || [])].sort((a, b) => (a.word !== typed) - (b.word !== typed) || a.rank - b.rank);
  for (const item of exact) add(item, 'exact');
  for (const item of formLemmas(lex, q)) add(item, 'form', q);
  const prefix = [];
  for (const key of startingWith(sortedKeys(lex), q)) if (key !== q) prefix.push(...lex.byKey.get(key));
  for (const item of prefix.sort(byRank)) add(item, 'prefix');
  return results;
}

function searchChinese(lex, q) {
  meaningIndex(lex);
  const tiers = [[], [], []];
  const exact = lex.byMeaning.get(q);
  if (exact) for (const code of exact) tiers[0].push(code);
  for (const m of startingWith(lex.meanings, q)) if (m !== q) for (const code of lex.byMeaning.get(m)) tiers[1].push(code);
  // Meanings holding the text further in: one indexOf pass over all of
  // them joined, far quicker than asking each of some 24 000 strings.
  const { text, starts } = lex.meaningText;
  for (let i = text.indexOf(q); i >= 0;) {
    const k = upperBound(starts, i) - 1;
    if (i !== starts[k]) for (const code of lex.byMeaning.get(lex.meanings[k])) tiers[2].push(code);
    i = k + 1 < starts.length ? text.indexOf(q, starts[k + 1]) : -1;
  }
  const seen = new Uint8Array(lex.items.length);
  const results = [];
  tiers.forEach((codes, tier) => {
    const match = ['meaning', 'meaning-prefix', 'meaning-part'][tier];
    for (const code of Int32Array.from(codes).sort()) {
      const index = code % AT;
      if (seen[index]) continue;
      seen[index] = 1;
      const item = lex.items[index];
      results.push({ item, match, meaning: item.meanings[Math.floor(code / AT)] });
    }
  });
  return results;
}

// One search: { query, chinese, results: [{item, match, via?, meaning?}],
// pictures: [picture entries matching that no listed word already shows],
// suggestions: [items] (English only, when neither the word nor a form of it
// is there) }.
export function lookup(lex, query, { pictures = true } = {}) {
  const q = normalize(query);
  const chinese = isChinese(q);
  const out = { query: q, chinese, results: [], pictures: [], suggestions: [] };
  if (!q) return out;
  const key = chinese ? q.replace(/\s+/g, '') : q;
  out.results = chinese ? searchChinese(lex, key) : searchEnglish(lex, key, String(query).trim());
  // Forms guessed from spelling alone (techer → tech) do not rule out a typo.
  const sure = (r) => r.match === 'exact' || (r.match === 'form' && lex.hasForms);
  if (!chinese && !out.results.some(sure)) {
    out.suggestions = nearMisses(lex, key);
  }
  // One Latin letter names nothing yet; its pictures would be noise.
  if (pictures && lex.pictures && (chinese || key.length >= 2)) {
    const shownPictures = new Set();
    for (const r of out.results.slice(0, 60)) {
      const p = lex.pictureOf.get(r.item.key);
      if (p) shownPictures.add(p.emoji);
    }
    // The pictures' own search splits the text into words itself (red 苹果).
    out.pictures = searchPictures(lex.pictures, q).results
      .map((r) => r.entry)
      .filter((e) => !shownPictures.has(e.emoji));
  }
  return out;
}

export function bandOf(rank) {
  return BANDS.find((b) => rank <= b.upTo);
}

// Everything an entry shows, for one word.
export function entryOf(lex, item) {
  const band = bandOf(item.rank);
  return {
    word: item.word,
    ipa: item.ipa,
    us: item.us && item.us !== item.ipa ? item.us : '',
    speech: `speech?w=${encodeURIComponent(item.word)}`,
    senses: item.meanings.map((meaning, k) => ({ pos: item.pos[k] || '', meaning })),
    example: item.example,
    exams: item.tags.map((t) => EXAM_NAMES.get(t)).filter(Boolean),
    rank: item.rank,
    band: { stars: band.stars, zh: band.zh },
    picture: pictureOf(lex, item),
    family: item.family,
    // Meanings the sources disagreed on and no one has reviewed yet.
    checked: item.checked !== false,
  };
}

export function findWord(lex, word) {
  const list = lex.byKey.get(String(word).toLowerCase()) || [];
  return list.find((it) => it.word === word) || list[0] || null;
}
