// The learner's dictionary: English and Chinese search over the committed
// word list, one entry per word, pictures only where they show the word's
// main sense, and the topics the dictionary opens on.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

const www = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'site', 'www');
const load = (rel) => import(pathToFileURL(join(www, 'js', rel)).href);
const { buildLexicon, addDetails, completeLexicon, lookup, entryOf, findWord, nearMisses, withinOneEdit, regularBases, isVocabulary, linkPictures } =
  await load('lexicon.js');
const { buildTopics, MORE_GROUPS } = await load('topics.js');

const readData = (name) => JSON.parse(readFileSync(join(www, 'data', name), 'utf8'));
const wordsData = readData('words.json');
const emojiData = readData('emoji.json');
const detailsPath = join(www, 'data', 'details.json');
const lex = buildLexicon(wordsData, { emoji: emojiData });
// The same words with the fuller data once it is there; until then with
// details for a few irregular verbs in its shape, so that forms are taken
// from the data and not from spelling rules.
const detailed = buildLexicon(wordsData, {
  emoji: emojiData,
  details: existsSync(detailsPath) ? readData('details.json') : {
    columns: ['word', 'example', 'us', 'forms'],
    rows: [
      ['go', 'Let\u2019s go home.', 'ɡoʊ', ['went', 'gone', 'goes', 'going']],
      ['see', 'I can see the sea.', 'si', ['saw', 'seen', 'sees', 'seeing']],
      ['child', 'The child is asleep.', 'tʃaɪld', ['children']],
    ],
  },
});

const first = (l, q) => lookup(l, q).results[0];
const words = (l, q, n) => lookup(l, q).results.slice(0, n).map((r) => r.item.word);

test('English: the word itself, its forms, words starting with it, near misses', () => {
  // query, first result, how it matched
  const cases = [
    ['apple', 'apple', 'exact'],
    ['Apple', 'apple', 'exact'],
    ['  TABLE ', 'table', 'exact'],
    ['hospital', 'hospital', 'exact'],
    ['cats', 'cat', 'form'],
    ['cities', 'city', 'form'],
    ['boxes', 'box', 'form'],
    ['studied', 'study', 'form'],
    ['stopped', 'stop', 'form'],
    ['making', 'make', 'form'],
    ['running', 'run', 'form'],
    ['happier', 'happy', 'form'],
    ['biggest', 'big', 'form'],
    ['elepha', 'elephant', 'prefix'],
    ['hospi', 'hospital', 'prefix'],
  ];
  for (const [q, word, match] of cases) {
    const r = first(lex, q);
    assert.ok(r, `${q}: nothing found`);
    assert.deepEqual([r.item.word, r.match], [word, match], q);
  }
  // Forms from the data: irregular ones too.
  for (const [q, word] of [['went', 'go'], ['gone', 'go'], ['saw', 'see'], ['children', 'child'], ['found', 'find'],
    ['lay', 'lie'], ['staring', 'stare'], ['firemen', 'fireman'], ['policemen', 'policeman']]) {
    const r = lookup(detailed, q).results.find((x) => x.match === 'form');
    assert.equal(r?.item.word, word, q);
    assert.equal(r.via, q);
  }
  // A form of a form leads to neither lemma: "sawn" is the saw's, not see's.
  for (const [q, wrong] of [['sawn', 'see'], ['felled', 'fall'], ['roses', 'rise'], ['findings', 'find'], ['stockings', 'stock']]) {
    assert.ok(!lookup(detailed, q).results.some((r) => r.item.word === wrong), `${q} leads to ${wrong}`);
  }
  // Words starting with the text come after the word, most frequent first.
  const app = lookup(lex, 'app').results.filter((r) => r.match !== 'exact');
  assert.ok(app.every((r) => r.match === 'prefix' && r.item.key.startsWith('app')));
  assert.ok(app.length > 5);
  for (let i = 1; i < app.length; i++) assert.ok(app[i - 1].item.rank < app[i].item.rank, `app: ${app[i].item.word}`);
  assert.ok(words(lex, 'appl', 2).includes('apple'), String(words(lex, 'appl', 2)));
  const car = lookup(lex, 'car').results;
  assert.equal(car[0].item.word, 'car');
  assert.ok(car.slice(1).every((r) => r.match === 'prefix'));
});

test('English: a mistyped word offers the words one letter away', () => {
  // typed, a word that must be offered
  const cases = [
    ['aple', 'apple'], // a letter dropped
    ['happpy', 'happy'], // a letter added
    ['elephent', 'elephant'], // a letter changed
    ['tabel', 'table'], // two letters swapped
    ['dgo', 'dog'],
    ['techer', 'teacher'],
  ];
  for (const [q, want] of cases) {
    const { results, suggestions } = lookup(lex, q);
    assert.ok(!results.some((r) => r.match === 'exact'), q);
    const offered = suggestions.map((i) => i.word);
    assert.ok(offered.includes(want), `${q}: ${offered}`);
    for (const w of offered) assert.ok(withinOneEdit(q, w.toLowerCase()), `${q}: ${w} is further`);
    assert.ok(offered.length <= 5);
  }
  // A word that is there offers nothing; far-off text neither.
  assert.deepEqual(lookup(lex, 'apple').suggestions, []);
  assert.deepEqual(nearMisses(lex, 'qzxqzxqzx'), []);
});

test('one typing mistake, and nothing more', () => {
  const cases = [
    ['dog', 'dog', true], ['dgo', 'dog', true], ['do', 'dog', true], ['dogs', 'dog', true],
    ['dot', 'dog', true], ['god', 'dog', false], ['gd', 'dog', false], ['doggy', 'dog', false],
    ['aple', 'apple', true], ['appel', 'apple', true], ['aplpe', 'apple', true], ['pplea', 'apple', false],
    ['', 'a', true], ['', 'ab', false],
  ];
  for (const [a, b, want] of cases) {
    assert.equal(withinOneEdit(a, b), want, `${a} ~ ${b}`);
    assert.equal(withinOneEdit(b, a), want, `${b} ~ ${a}`);
  }
});

test('regular endings lead back to the plain word', () => {
  const cases = [
    ['cats', 'cat'], ['cities', 'city'], ['boxes', 'box'], ['watches', 'watch'], ['played', 'play'],
    ['liked', 'like'], ['stopped', 'stop'], ['studied', 'study'], ['making', 'make'], ['running', 'run'],
    ['nicer', 'nice'], ['happiest', 'happy'], ['bigger', 'big'],
  ];
  for (const [form, base] of cases) assert.ok(regularBases(form).includes(base), `${form}: ${regularBases(form)}`);
  for (const w of ['bus', 'is', 'as', 'glass', 'go']) assert.ok(!regularBases(w).some((b) => b.length < 2 || b === w), w);
});

test('Chinese: the words with that meaning first, then meanings starting with it, then holding it', () => {
  // query, first result
  const exact = [['老师', 'teacher'], ['水', 'water'], ['苹果', 'apple'], ['医院', 'hospital'], ['猫', 'cat'],
    ['桌子', 'table'], [' 狗 ', 'dog']];
  for (const [q, word] of exact) {
    const r = first(lex, q);
    assert.deepEqual([r?.item.word, r?.match], [word, 'meaning'], q);
    assert.ok(r.item.ipa, `${q}: ${word} has IPA`);
  }
  // Partial: the start of a meaning, and a character inside one.
  const partial = [['苹', 'apple', 'meaning-prefix'], ['医', 'doctor', 'meaning-prefix'], ['果', 'apple', 'meaning-part'],
    ['师', 'teacher', 'meaning-part']];
  for (const [q, word, match] of partial) {
    const hit = lookup(lex, q).results.find((r) => r.item.word === word);
    assert.equal(hit?.match, match, `${q} → ${word}`);
    assert.ok(hit.meaning.includes(q.trim()), `${q}: ${hit.meaning}`);
  }
  // The tiers come in order, and within a tier the main sense before a
  // later one; a word is listed once.
  const order = ['meaning', 'meaning-prefix', 'meaning-part'];
  for (const q of ['水', '人', '果', '车', '大']) {
    const { results } = lookup(lex, q);
    assert.ok(results.length > 3, q);
    for (let i = 1; i < results.length; i++) {
      assert.ok(order.indexOf(results[i - 1].match) <= order.indexOf(results[i].match), `${q}: ${results[i].item.word}`);
    }
    assert.equal(new Set(results.map((r) => r.item)).size, results.length, q);
    const meaningTier = results.filter((r) => r.match === 'meaning');
    const place = (r) => r.item.meanings.indexOf(r.meaning);
    for (let i = 1; i < meaningTier.length; i++) assert.ok(place(meaningTier[i - 1]) <= place(meaningTier[i]), q);
  }
  assert.deepEqual(lookup(lex, '龘龘龘').results, []);
  assert.deepEqual(lookup(lex, '龘龘龘').suggestions, []);
});

test('the first results for everyday words are what a learner expects', () => {
  // query, the first word, the picture it carries ('' for none), pictures never shown for it
  const cases = [
    ['apple', 'apple', '🍎', []],
    ['table', 'table', '', ['🏓', '🥄']],
    ['bus', 'bus', '🚌', []],
    ['老师', 'teacher', '🧑‍🏫', []],
    ['水', 'water', '💧', []],
    ['猫', 'cat', '🐈', []],
    ['red', 'red', '🔴', []],
  ];
  for (const [q, word, picture, never] of cases) {
    const r = first(lex, q);
    assert.equal(r.item.word, word, q);
    const entry = entryOf(lex, r.item);
    assert.equal(entry.picture?.emoji ?? '', picture, `${q}: picture`);
    for (const p of never) assert.notEqual(entry.picture?.emoji, p, `${q}: ${p}`);
  }
  // Pictures that match but that no listed word carries come after the
  // words, without repeating one of theirs.
  const apple = lookup(lex, 'apple');
  assert.ok(apple.pictures.some((p) => p.emoji === '🍏'));
  assert.ok(!apple.pictures.some((p) => p.emoji === '🍎'));
  // Words of both languages together still find their picture.
  assert.equal(lookup(lex, 'red 苹果').pictures[0]?.emoji, '🍎');
});

test('every word of the data can be looked up, in English and by its first meaning', () => {
  const missed = [];
  for (const item of lex.items) {
    const en = lookup(lex, item.word, { pictures: false }).results;
    if (!en.some((r) => r.item === item && r.match === 'exact')) missed.push(item.word);
    if (item.meanings.length) {
      const zh = lookup(lex, item.meanings[0], { pictures: false }).results;
      if (!zh.some((r) => r.item === item && r.match === 'meaning')) missed.push(item.meanings[0]);
    }
  }
  assert.deepEqual(missed.slice(0, 20), []);
});

test('capital headwords keep their capital, and the form typed comes first', () => {
  const data = {
    columns: ['word', 'count', 'meanings', 'pos', 'ipa', 'sure', 'near', 'tags', 'family'],
    rows: [
      ['may', 900, ['可以', '也许'], ['aux.', 'adv.'], 'meɪ', 1, [], ['zk', 'gk'], ''],
      ['May', 300, ['五月'], ['n.'], 'meɪ', 1, [], ['zk', 'cet4', 'ox3000'], ''],
      ['English', 200, ['英语', '英国的'], ['n.', 'adj.'], 'ˈɪŋɡlɪʃ', 1, [], ['zk', 'gk', 'cet4', 'cet6', 'ky', 'toefl', 'ielts', 'gre'], ''],
      ['unhappy', 50, ['不快乐的'], ['adj.'], 'ʌnˈhæpi', 1, [], [], 'happy'],
    ],
  };
  const small = buildLexicon(data);
  assert.deepEqual(words(small, 'may', 2), ['may', 'May']);
  assert.deepEqual(words(small, 'May', 2), ['May', 'may']);
  assert.deepEqual(words(small, 'english', 1), ['English']);
  const may = entryOf(small, findWord(small, 'May'));
  assert.equal(may.word, 'May');
  assert.equal(may.speech, 'speech?w=May');
  assert.deepEqual(may.senses, [{ pos: 'n.', meaning: '五月' }]);
  assert.deepEqual(may.exams, ['中考', '四级', '牛津 3000']);
  assert.deepEqual(entryOf(small, findWord(small, 'English')).exams,
    ['中考', '高考', '四级', '六级', '考研', '托福', '雅思', 'GRE']);
  assert.equal(entryOf(small, findWord(small, 'unhappy')).family, 'happy');
  assert.equal(first(small, '五月').item.word, 'May');
});

test('an entry has what the learner needs, also from today\'s data without the newer columns', () => {
  const apple = entryOf(lex, findWord(lex, 'apple'));
  assert.equal(apple.word, 'apple');
  assert.ok(apple.ipa.length > 2);
  assert.equal(apple.speech, 'speech?w=apple');
  assert.ok(apple.senses.some((s) => s.meaning === '苹果'));
  for (const s of apple.senses) assert.equal(typeof s.pos, 'string');
  assert.ok(Array.isArray(apple.exams));
  assert.equal(apple.picture.emoji, '🍎');
  // Frequency bands follow the rank: a commoner word never has fewer stars.
  const stars = ['the', 'water', 'teacher', 'apple', 'elephant', 'hospital', 'orchard']
    .map((w) => findWord(lex, w)).sort((a, b) => a.rank - b.rank).map((i) => entryOf(lex, i).band.stars);
  for (let i = 1; i < stars.length; i++) assert.ok(stars[i - 1] >= stars[i], String(stars));
  assert.equal(entryOf(lex, findWord(lex, 'the')).band.stars, 5);
  // The example sentence comes with the details.
  const go = entryOf(detailed, findWord(detailed, 'go'));
  assert.ok(go.example.length > 5, go.example);
  // The American IPA is given where it differs from the British.
  assert.ok(go.us === '' || go.us !== go.ipa, go.us);
  const small = buildLexicon({ columns: ['word', 'ipa', 'meanings'], rows: [['tomato', 'təˈmɑːtəʊ', ['番茄']], ['cat', 'kæt', ['猫']]] },
    { details: { columns: ['word', 'us'], rows: [['tomato', 'təˈmeɪtoʊ'], ['cat', 'kæt']] } });
  assert.equal(entryOf(small, findWord(small, 'tomato')).us, 'təˈmeɪtoʊ');
  assert.equal(entryOf(small, findWord(small, 'cat')).us, '');
  const later = buildLexicon(wordsData);
  assert.equal(entryOf(later, findWord(later, 'go')).example, '');
  addDetails(later, { columns: ['word', 'example'], rows: [['go', 'Go now.']] });
  assert.equal(entryOf(later, findWord(later, 'go')).example, 'Go now.');
  // Meanings nobody has reviewed are said to be so; older data was all reviewed.
  assert.equal(entryOf(small, findWord(small, 'cat')).checked, true);
  addDetails(later, { columns: ['word', 'checked'], rows: [['go', 0]] });
  assert.equal(entryOf(later, findWord(later, 'go')).checked, false);
  for (const [word, checked] of [['apple', true], ['teacher', true], ['niggers', false], ['lacy', false]]) {
    assert.equal(entryOf(detailed, findWord(detailed, word)).checked, checked, word);
  }
});

test('slang and emoji talk are not shown or searched as vocabulary', () => {
  const slang = ['lol', 'rofl', '143', 'bae', 'xoxo', 'omg'];
  for (const k of slang) assert.equal(isVocabulary(lex, k), false, k);
  for (const k of ['apple', 'red', 'happy', 'cats', 'smiling']) assert.equal(isVocabulary(lex, k), true, k);
  for (const p of lex.pictures.entries) {
    for (const k of p.keywordsEn) assert.ok(!slang.includes(k), `${p.emoji}: ${k}`);
  }
  for (const k of slang) assert.deepEqual(lookup(lex, k).pictures, [], k);
  // Pictures are still found by real words in their keywords.
  assert.ok(lookup(lex, 'fruit').pictures.length + lookup(lex, 'fruit').results.length > 3);
});

test('a picture is given to a word only where it shows the word\'s main sense', () => {
  for (const [key, picture] of lex.pictureOf) {
    const item = lex.byKey.get(key)[0];
    assert.ok(item, key);
    assert.ok(picture.emoji, key);
  }
  assert.ok(lex.pictureOf.size > 300, String(lex.pictureOf.size));
  for (const w of ['table', 'fan']) assert.equal(lex.pictureOf.get(w), undefined, w);
  // Found by name and meaning (elephant, banana, pencil) or given by hand.
  for (const [w, p] of [['elephant', '🐘'], ['banana', '🍌'], ['pencil', '✏️'], ['hospital', '🏥'], ['dog', '🐕'],
    ['cat', '🐈'], ['bus', '🚌'], ['apple', '🍎'], ['teacher', '🧑‍🏫'], ['one', '1️⃣']]) {
    assert.equal(lex.pictureOf.get(w)?.emoji, p, w);
  }
});

test('the keywords and picture links stored by the data build are what the page would work out', () => {
  const { learner, ...plain } = emojiData;
  assert.ok(learner, 'emoji.json has the stored links');
  // Worked out here from the committed words, with the page's own code.
  const worked = linkPictures(buildLexicon(wordsData), plain);
  assert.deepEqual(learner, worked);
  assert.ok(worked.unfit.some(([, dropped]) => dropped.includes('lol')), 'slang is left out');
  assert.ok(worked.pictureOf.length > 300, String(worked.pictureOf.length));

  // What a learner sees is the same from the stored links, from data without
  // them, and from links made for another word list (worked out again).
  const seen = (l) => ({
    pictureOf: [...l.pictureOf].map(([key, p]) => [key, p.emoji]),
    depicts: [...l.depicts],
    keywords: l.pictures.entries.map((p) => p.keywordsEn),
    topics: buildTopics(l).map((t) => [t.id, t.items.map((it) => it.word)]),
    pictures: ['fruit', 'happy', 'lol', '苹果'].map((q) => lookup(l, q).pictures.map((p) => p.emoji)),
  });
  const expected = seen(lex);
  const cases = [
    ['stored links', emojiData],
    ['no stored links', plain],
    ['links for a longer word list', { ...plain, learner: { ...learner, words: learner.words + 1 } }],
    ['links to a word not in the list', { ...plain, learner: { ...learner, pictureOf: [...learner.pictureOf, ['qzxv', 0]] } }],
    ['links to a picture not in the data', { ...plain, learner: { ...learner, pictureOf: [['apple', plain.entries.length]] } }],
  ];
  for (const [name, emoji] of cases) assert.deepEqual(seen(buildLexicon(wordsData, { emoji })), expected, name);
});

test('the first view: everyday topics with pictures, by frequency; emoji-only groups last', () => {
  const topics = buildTopics(lex);
  const names = topics.map((t) => t.zh);
  for (const zh of ['动物', '食物', '交通', '家庭', '学校', '身体', '颜色', '数字', '天气', '衣服']) {
    assert.ok(names.includes(zh), zh);
  }
  for (const t of topics) {
    assert.ok(t.items.length >= 6, `${t.zh}: ${t.items.length}`);
    for (let i = 1; i < t.items.length; i++) assert.ok(t.items[i - 1].rank < t.items[i].rank, `${t.zh}: order`);
    const withPicture = t.items.filter((i) => lex.pictureOf.has(i.key)).length;
    assert.ok(withPicture >= t.items.length / 3, `${t.zh}: ${withPicture} of ${t.items.length} with pictures`);
  }
  const animals = topics.find((t) => t.zh === '动物').items.map((i) => i.word);
  for (const w of ['dog', 'cat', 'horse', 'elephant']) assert.ok(animals.includes(w), w);
  assert.ok(animals.indexOf('dog') < animals.indexOf('elephant'));
  const food = topics.find((t) => t.zh === '食物').items.map((i) => i.word);
  for (const w of ['apple', 'bread', 'egg']) assert.ok(food.includes(w), w);
  // Every picture group is under 更多, the emoji-only ones last.
  assert.deepEqual([...MORE_GROUPS].sort(), lex.pictures.groups.map((g) => g.id).sort());
  assert.deepEqual(MORE_GROUPS.slice(-3), ['smileys', 'symbols', 'flags']);
});

test('actions added for words fill every card and entry they are asked for', async () => {
  const { addEntryAction, fillEntryActions } = await load('entry-actions.js');
  const box = () => ({ items: [], append(node) { this.items.push(node); } });
  assert.deepEqual(fillEntryActions(box(), 'apple', 'card').items, []);
  addEntryAction((word, where) => `add ${word} (${where})`);
  addEntryAction((word) => (word === 'May' ? null : `more ${word}`));
  assert.deepEqual(fillEntryActions(box(), 'apple', 'entry').items, ['add apple (entry)', 'more apple']);
  assert.deepEqual(fillEntryActions(box(), 'May', 'card').items, ['add May (card)']);
});

// The page builds the search indexes after its first view is drawn, or on
// the first search that needs one: either way a search finds the same.
test('a search finds the same whether the indexes were built ahead or on demand', () => {
  const ahead = completeLexicon(buildLexicon(wordsData, { emoji: emojiData }));
  const queries = ['water', 'app', 'went', 'techer', 'May', 'red apple', '水', '果', '苹果', '在…之前', '老师', 'cat'];
  const onDemand = buildLexicon(wordsData, { emoji: emojiData });
  const shape = (out) => ({
    results: out.results.map((r) => [r.item.word, r.match, r.via ?? null, r.meaning ?? null]),
    pictures: out.pictures.map((p) => p.emoji),
    suggestions: out.suggestions.map((i) => i.word),
  });
  for (const q of queries) {
    const expected = shape(lookup(ahead, q));
    assert.deepEqual(shape(lookup(onDemand, q)), expected, q);
    assert.ok(expected.results.length + expected.pictures.length + expected.suggestions.length > 0, `${q} finds something`);
  }
  assert.deepEqual(nearMisses(buildLexicon(wordsData), 'teacherr').map((i) => i.word), nearMisses(ahead, 'teacherr').map((i) => i.word));
});
