// The committed word data as a learner meets it: the right words, the right
// meanings, school-book IPA, the split into words.json and details.json,
// made-up words, the judged quality sample, and the rules behind them run on
// small tables.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import {
  arpabetToIpa, drawSample, makeNonwords, plainBases, SAMPLE_SEED, SAMPLE_STRATA, seededRandom, trigramModel,
} from '../../site/tools/lexicon.mjs';
import {
  chooseMeanings, ecdictToIpa, familyOf, parseExchange, parseTranslation, readReviewed, splitCsvLine,
} from '../../site/tools/ecdict.mjs';

const site = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'site');
const read = (rel) => readFileSync(join(site, rel), 'utf8');
const words = JSON.parse(read('www/data/words.json'));
const details = JSON.parse(read('www/data/details.json'));
const col = Object.fromEntries(words.columns.map((c, i) => [c, i]));
const dcol = Object.fromEntries(details.columns.map((c, i) => [c, i]));
const byWord = new Map(words.rows.map((r, i) => [r[col.word], { row: r, rank: i + 1, more: details.rows[i] }]));
const meaningsOf = (w) => byWord.get(w)?.row[col.meanings];
// The item a word leads a learner to: itself, or the lemma it is a form of.
const formOf = new Map();
for (const r of details.rows) for (const f of r[dcol.forms]) formOf.set(f, r[dcol.word]);
// Forms listed apart that are no item either ("firemen") lead to their lemma.
for (const r of details.rows) for (const f of r[dcol.ownForms]) if (!formOf.has(f)) formOf.set(f, r[dcol.word]);
const leadsTo = (w) => (byWord.has(w) ? w : formOf.get(w));

// What the judge of the quality sample looked at, for every item: the word,
// its meanings with their parts of speech, whether it is dealt (sure), and
// the stratum of ranks it was drawn from; in word order, so that counts
// alone do not change it.
function judgedFingerprint(data) {
  const c = Object.fromEntries(data.columns.map((name, i) => [name, i]));
  const stratumOf = (rank) => SAMPLE_STRATA.find((s) => rank >= s.from && rank <= s.to).name;
  const judged = data.rows.map((r, i) => [r[c.word], r[c.meanings], r[c.pos], r[c.sure], stratumOf(i + 1)])
    .sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  return createHash('sha256').update(JSON.stringify(judged)).digest('hex');
}
// The fingerprint of the data the second sample (seed 20261213) was judged on.
const JUDGED_FINGERPRINT = '56cd664fd989af80380982d03153efd20e7922ea2ea45de76f49b9ca038d42b7';

test('word forms lead to the right item, and forms with a meaning of their own stay items', () => {
  const cases = [
    // word, the item it leads to (any of)
    ['discuss', ['discuss']], ['discussed', ['discuss']], ['discussing', ['discuss']],
    ['pass', ['pass']], ['passed', ['pass']], ['puss', ['puss', undefined]],
    ['left', ['left']], ['thought', ['thought']], ['meeting', ['meeting']], ['married', ['married']],
    ['wound', ['wound']], ['building', ['building']], ['feeling', ['feeling']], ['evening', ['evening']],
    ['went', ['go']], ['gone', ['go', 'gone']], ['children', ['child']], ['better', ['good', 'better']],
    ['dogs', ['dog']], ['teeth', ['tooth']], ['is', ['be']], ['was', ['be']], ['running', ['run']],
    ['studied', ['study']], ['women', ['woman']], ['knew', ['know']], ['years', ['year']], ['things', ['thing']],
    ['won', ['win']], ['laid', ['lay']], ['I', ['I']], ['English', ['English']], ['Monday', ['Monday']],
    ['Chinese', ['Chinese']], ['God', ['God']], ['August', ['August']], ['January', ['January']],
    // A form that is a word with forms of its own: its forms stay its own.
    ['saw', ['see']], ['seen', ['see']], ['found', ['found']], ['founded', ['found']], ['fell', ['fall']],
    ['fallen', ['fall']], ['felt', ['feel']], ['rose', ['rise']], ['risen', ['rise']], ['lay', ['lay']],
    ['lied', ['lie']], ['lain', ['lie']], ['ground', ['ground']], ['grounded', ['ground']], ['bore', ['bore']],
    ['borne', ['bear']], ['wound', ['wound']], ['wounds', ['wound']], ['dove', ['dive']], ['spoke', ['speak']],
    ['finding', ['find']], ['greeting', ['greet']],
    // A doubled consonant before -ing or -ed.
    ['stopping', ['stop']], ['stopped', ['stop']], ['planned', ['plan']], ['swimming', ['swimming', 'swim']],
    ['sitting', ['sit']], ['getting', ['get']], ['begging', ['beg']], ['shopping', ['shop', 'shopping']],
    // Forms the lemmatiser misses, listed with the lemma ECDICT and the spelling agree on.
    ['firemen', ['fireman']], ['prepping', ['prep']], ['moping', ['mope']], ['singed', ['singe']],
  ];
  for (const [w, want] of cases) assert.ok(want.includes(leadsTo(w)), `${w} leads to ${leadsTo(w)}, not ${want.join(' or ')}`);
  // Never into another word that merely looks like its stem.
  for (const [w, wrong] of [['discuss', 'discus'], ['pass', 'pas'], ['puss', 'pus'], ['left', 'leave'], ['thought', 'think']]) {
    assert.ok(!(byWord.get(wrong)?.more[dcol.forms] || []).includes(w), `${w} is counted under ${wrong}`);
  }
  // Nor a form of a form: "sawn" is the tool's, never a form of "see".
  const chained = [
    ['sawn', 'see'], ['sawing', 'see'], ['sawed', 'see'], ['saws', 'see'], ['felled', 'fall'], ['felling', 'fall'],
    ['fells', 'fall'], ['felts', 'feel'], ['roses', 'rise'], ['doves', 'dive'], ['spokes', 'speak'], ['droves', 'drive'],
    ['stoles', 'steal'], ['rungs', 'ring'], ['smelting', 'smell'], ['bested', 'good'], ['beings', 'be'],
    ['findings', 'find'], ['stockings', 'stock'], ['bearings', 'bear'], ['proceedings', 'proceed'], ['runnings', 'run'],
    ['founded', 'find'], ['grounded', 'grind'], ['wounded', 'wind'], ['laid', 'lie'], ['lied', 'lay'],
  ];
  for (const [w, wrong] of chained) {
    const more = byWord.get(wrong)?.more || [];
    assert.ok(![...more[dcol.forms] || [], ...more[dcol.ownForms] || []].includes(w), `${w} is listed under ${wrong}`);
  }
  // Forms with a meaning of their own are listed apart, as forms of their
  // lemma that are entries too: the dictionary leads from "gone" to "go".
  const ownForms = (w) => byWord.get(w)?.more[dcol.ownForms] || [];
  for (const [w, lemma] of [['gone', 'go'], ['left', 'leave'], ['thought', 'think'], ['found', 'find'], ['lay', 'lie'],
    ['ground', 'grind'], ['wound', 'wind'], ['bore', 'bear'], ['staring', 'stare'], ['stared', 'stare'],
    ['policemen', 'policeman'], ['coping', 'cope']]) {
    assert.ok(ownForms(lemma).includes(w), `${w} is not listed with ${lemma}`);
  }
  for (const [w, wrong] of [['discuss', 'discus'], ['pass', 'pas'], ['puss', 'pus'], ['weed', 'wee'], ['staring', 'star'],
    ['evening', 'even'], ['number', 'numb']]) {
    assert.ok(!ownForms(wrong).includes(w), `${w} is listed as a form of ${wrong}`);
  }
  // The spellings a verb form or a -men plural may come from; ECDICT decides among them.
  const bases = [
    ['staring', ['star', 'stare']], ['stopped', ['stopp', 'stoppe', 'stop']], ['studied', ['study', 'studi', 'studie']],
    ['policemen', ['policeman']], ['businesswomen', ['businesswoman']], ['prepping', ['prepp', 'preppe', 'prep']],
    ['men', []], ['sing', []], ['red', []], ['roses', []],
  ];
  for (const [w, want] of bases) assert.deepEqual(plainBases(w).sort(), want.sort(), w);
  // Capitals only where the word has one: no "i", no "How" for "how".
  for (const w of ['i', 'english', 'monday', 'How', 'Well', 'Yeah']) assert.ok(!byWord.has(w), `${w} is an item`);
  // The frequent words that used to be missing are items.
  for (const w of ['boss', 'anybody', 'willing', 'lab', 'dive', 'behave', 'Tuesday', 'Sunday']) assert.ok(byWord.has(w), `${w} missing`);
  // The forms' counts are added: SUBTLEX counts "run" 17 878 times alone.
  assert.ok(byWord.get('run').row[col.count] >= 17878 + 8054 + 4296 + 1637, 'run, running, ran, runs');
  assert.ok(byWord.get('be').rank <= 5);
});

test('first meanings are the usual modern translation, never the odd readings of old', () => {
  const cases = [
    // word, acceptable first meanings, meanings that must never be shown
    ['blame', ['责备', '责怪', '指责'], ['不是']],
    ['skill', ['技能', '技巧', '技术'], ['功夫']],
    ['ability', ['能力'], ['才']],
    ['ruin', ['毁灭', '毁坏', '毁掉', '破坏', '废墟'], ['败坏']],
    ['rough', ['粗糙的', '粗略的', '粗暴的'], ['粗犷']],
    ['easily', ['容易地', '轻易地', '轻松地'], ['动辄']],
    ['recount', ['详述', '叙述', '讲述', '重新计算'], ['重点']],
    ['notorious', ['臭名昭著的', '声名狼藉的', '恶名昭彰的'], ['扬名']],
    ['transcend', ['超越', '超出'], ['超度']],
    ['collaborate', ['合作', '协作'], ['会师']],
    ['confront', ['面对', '对抗', '面临', '正视'], ['对敌']],
    ['peaceful', ['和平的', '平静的', '宁静的', '安宁的'], []],
    ['decoration', ['装饰', '装饰品'], ['饰']],
    ['biceps', ['二头肌', '肱二头肌'], ['臑']],
    ['quill', ['羽毛笔', '羽毛管'], ['翮']],
    ['million', ['百万'], ['千万']],
    ['impartial', ['公正的', '公平的', '不偏不倚的'], ['大公']],
    ['score', ['得分', '分数', '比分'], ['抓痕']],
    ['water', ['水'], []], ['teacher', ['教师', '老师'], []], ['go', ['去'], []], ['I', ['我'], []],
    ['English', ['英语'], []], ['Monday', ['星期一'], []], ['August', ['八月'], ['威严的']], ['God', ['上帝'], []], ['meeting', ['会议'], []],
    ['left', ['左边的', '左边', '左'], []], ['thought', ['想法', '思想'], []], ['building', ['建筑物', '建筑', '大楼'], []],
    ['feeling', ['感觉', '感情'], []], ['give', ['给'], []], ['money', ['钱'], []], ['phone', ['电话'], []],
  ];
  for (const [w, good, bad] of cases) {
    const m = meaningsOf(w);
    assert.ok(m, `${w} missing`);
    assert.ok(good.includes(m[0]), `${w}: first meaning ${m[0]}, expected one of ${good.join(' ')}`);
    for (const b of bad) assert.ok(!m.includes(b), `${w} shows ${b}`);
  }
});

test('every item has one to three meanings with their parts of speech; every sure one IPA', () => {
  for (const r of words.rows) {
    const m = r[col.meanings];
    assert.ok(m.length >= 1 && m.length <= 3, r[0]);
    assert.equal(new Set(m).size, m.length, `${r[0]} repeats a meaning`);
    assert.equal(r[col.pos].length, m.length, r[0]);
    if (r[col.sure] !== 1) continue;
    assert.match(r[col.ipa], /^[ˈˌbdfghjklmnprstvwzæɑɒɔəɜʌɪʊeiuaθðʃʒŋː]+$/u, `${r[0]}: ${r[col.ipa]}`);
  }
  for (const w of ['fuck', 'shit', 'the', 'of']) assert.notEqual(byWord.get(w)?.row[col.sure], 1, `${w} must not be dealt`);
  const tagsOf = (w) => byWord.get(w).row[col.tags];
  assert.deepEqual(tagsOf('ability'), ['zk', 'gk', 'cet4', 'ky', 'toefl', 'ielts', 'ox3000']);
  // The fuller fields: American IPA for the speech, a WordNet example, the forms.
  const more = (w) => byWord.get(w).more;
  assert.equal(more('teacher')[dcol.us], 'ˈtitʃɚ');
  assert.equal(more('fluently')[dcol.example], 'She speaks French fluently.');
  assert.ok(more('go')[dcol.forms].includes('went'));
});

test('the data files hold what DATA.md says', () => {
  const data = read('DATA.md');
  const m = /(\d[\d ]*) English lemmas \((\d[\d ]*) of them sure\)/.exec(data);
  assert.ok(m, 'DATA.md states the counts');
  const num = (s) => Number(s.replace(/ /g, ''));
  assert.equal(words.rows.length, num(m[1]));
  assert.equal(words.rows.filter((r) => r[col.sure] === 1).length, num(m[2]));
  assert.deepEqual(details.rows.map((r) => r[0]), words.rows.map((r) => r[0]));
  assert.deepEqual(words.columns, ['word', 'count', 'meanings', 'pos', 'ipa', 'sure', 'near', 'tags', 'family']);
  assert.deepEqual(details.columns, ['word', 'example', 'us', 'forms', 'ownForms', 'checked']);
});

test('the reviewed table decides the meanings of the words it lists', () => {
  const reviewed = readReviewed(read('tools/reviewed-meanings.tsv'));
  for (const [w, r] of reviewed) {
    const item = byWord.get(w);
    if (!item) continue; // a word the list no longer reaches
    if (!r.meanings) { assert.equal(item.row[col.sure], 0, `${w} is kept out of the tests`); continue; }
    assert.deepEqual([item.row[col.meanings], item.row[col.pos]], [r.meanings, r.pos], w);
  }
  // The format: "pos. 中文" parts, "; " between them, at most three.
  const t = readReviewed('word\tmeanings\tnote\nability\tn. 能力; n. 才干\tplain\nhuh\t-\tinterjection\n');
  assert.deepEqual(t.get('ability'), { meanings: ['能力', '才干'], pos: ['n.', 'n.'], note: 'plain' });
  assert.equal(t.get('huh').meanings, null);
  for (const bad of ['x\t能力\tno pos', 'x\tn. 一; n. 二; n. 三; n. 四\ttoo many', 'x\tq. 能力\tunknown pos']) {
    assert.throws(() => readReviewed(`word\tmeanings\tnote\n${bad}\n`), /reviewed meanings/, bad);
  }
});

test('ECDICT is read with its quirks: quoted CSV, labelled lines, word forms', () => {
  assert.deepEqual(splitCsvLine('a,"b, ""c""",,d'), ['a', 'b, "c"', '', 'd']);
  assert.deepEqual(parseExchange('0:think/1:pd/s:thoughts'), { forms: ['thoughts'], lemma: 'think', kinds: 'pd', s: 'thoughts' });
  const cases = [
    ['n. 能力, 才干\\n[经] 能力, 才能', [{ pos: 'n.', items: ['能力', '才干'] }]],
    ['vt. 讨论, 论述\\n[医] 讨论, 辩论', [{ pos: 'v.', items: ['讨论', '论述'] }]],
    ['n. 过失, 责备\\nvt. 责备, 归咎于', [{ pos: 'n.', items: ['过失', '责备'] }, { pos: 'v.', items: ['责备', '归咎于'] }]],
    ['n. 约翰（男子名）, 厕所', [{ pos: 'n.', items: ['厕所'] }]],
    ['v. 商讨；讨论（discuss的过去分词）', [{ pos: 'v.', items: ['商讨'] }]],
    ['n. 罩；风帽；（布质）面罩\\n[网络] 胡德；兜帽', [{ pos: 'n.', items: ['罩', '风帽', '面罩'] }]],
    ['think的过去式和过去分词', []],
    ['先生', [{ pos: '?', items: ['先生'] }]],
  ];
  for (const [text, want] of cases) assert.deepEqual(parseTranslation(text), want, text);
});

test('a meaning is trusted only where both sources give it, the most used part of speech first', () => {
  const lines = parseTranslation('n. 过失, 责备\\nvt. 责备, 归咎于, 谴责');
  const cases = [
    // POS order, other source, meanings, pos, sure
    [['v.', 'n.'], ['责备', '过失'], ['责备', '过失'], ['v.', 'n.'], true],
    [['n.', 'v.'], ['责备'], ['责备'], ['n.'], true],
    [['v.'], ['谴责'], ['谴责'], ['v.'], true],
    [['v.'], ['怪'], ['责备'], ['v.'], false],
    [[], [], ['过失'], ['n.'], false],
  ];
  for (const [order, other, meanings, pos, sure] of cases) {
    assert.deepEqual(chooseMeanings(lines, order, new Set(other)), { meanings, pos, sure }, `${order} ${other}`);
  }
  // 快乐的 and 快乐 are the same meaning; a rare single character is never one.
  const happy = chooseMeanings(parseTranslation('a. 快乐的, 幸福的\\nadv. 快乐地'), ['adj.'], new Set(['快乐', '幸福']));
  assert.deepEqual(happy, { meanings: ['快乐的'], pos: ['adj.'], sure: true });
  const quill = chooseMeanings(parseTranslation('n. 翮, 羽毛笔'), ['n.'], new Set(['羽毛笔']), { usable: (zh) => zh !== '翮' });
  assert.deepEqual(quill.meanings, ['羽毛笔']);
});

test('IPA as school books print it, from ECDICT\'s older notation or from CMU', () => {
  const fromEcdict = [
    // ECDICT's phonetic (ә is Cyrillic), the word, the school-book form
    ["'eibl", 'able', 'ˈeɪbl'],
    ["ә'biliti", 'ability', 'əˈbɪləti'],
    ["'ti:tʃә", 'teacher', 'ˈtiːtʃə'],
    ["'bju:tiful", 'beautiful', 'ˈbjuːtɪfl'],
    ["'i:zili", 'easily', 'ˈiːzəli'],
    ['θɒ:t', 'thought', 'θɔːt'],
    ['ai', 'I', 'aɪ'],
    ["hәu'tel", 'hotel', 'həʊˈtel'],
    [".dekә'reiʃәn", 'decoration', 'ˌdekəˈreɪʃn'],
    ["'єәriәl", 'aerial', 'ˈeərɪəl'],
    ["'skil", 'skill', 'skɪl'],
    ["ˌænəˈreksɪk", 'anorexic', 'ˌænəˈreksɪk'],
    ["'hweðә", 'whether', 'ˈweðə'],
    ["'mɑ:kit'pleis", 'marketplace', 'ˈmɑːkɪtˌpleɪs'],
    // Not regular enough, or a typing slip: the caller derives it from CMU.
    ["ʌn'fɒ:tjjnәtli", 'unfortunately', ''],
    ["ik'strɒ:dθnәrәli", 'extraordinarily', ''],
    ["'ælɒi. ә'lɒi", 'alloy', ''],
    ["ә'dæptә(r)", 'adaptor', ''],
    ['强dʌθ. 弱dәθ', 'doth', ''],
  ];
  for (const [phonetic, word, ipa] of fromEcdict) assert.equal(ecdictToIpa(phonetic, word), ipa, `${word} ${phonetic}`);
  const fromCmu = [
    ['T IY1 CH ER0', 'teacher', 'ˈtiːtʃə', 'ˈtitʃɚ'],
    ['K AA1 R', 'car', 'kɑː', 'kɑr'],
    ['HH AA1 T', 'hot', 'hɒt', 'hɑt'],
    ['HH IH1 R', 'here', 'hɪə', 'hɪr'],
    ['W ER1 K', 'work', 'wɜːk', 'wɝk'],
    ['K AE1 T', 'cat', 'kæt', 'kæt'],
    ['AH0 B AW1 T', 'about', 'əˈbaʊt', 'əˈbaʊt'],
    ['P R AA1 B L AH0 M', 'problem', 'ˈprɒbləm', 'ˈprɑbləm'],
    ['AH0 N D ER0 S T AE1 N D', 'understand', 'əndəˈstænd', 'əndɚˈstænd'],
    ['IH0 K S P L EY1 N', 'explain', 'ɪkˈspleɪn', 'ɪkˈspleɪn'],
  ];
  for (const [arpabet, word, british, american] of fromCmu) {
    assert.equal(arpabetToIpa(arpabet, { british: true, word }), british, `${word} British`);
    assert.equal(arpabetToIpa(arpabet), american, `${word} American`);
  }
  const ipaOf = (w) => byWord.get(w).row[col.ipa];
  for (const [w, ipa] of [['able', 'ˈeɪbl'], ['ability', 'əˈbɪləti'], ['teacher', 'ˈtiːtʃə'], ['cat', 'kæt'], ['I', 'aɪ']]) {
    assert.equal(ipaOf(w), ipa, w);
  }
});

test('a word family is named only where the Chinese bears the parts out', () => {
  const items = new Map([
    ['happy', { w: 'happy', meanings: ['快乐的'], pos: ['adj.'] }],
    ['quick', { w: 'quick', meanings: ['快的'], pos: ['adj.'] }],
    ['coast', { w: 'coast', meanings: ['海岸'], pos: ['n.'] }],
    ['sea', { w: 'sea', meanings: ['海'], pos: ['n.'] }],
    ['car', { w: 'car', meanings: ['汽车'], pos: ['n.'] }],
    ['pet', { w: 'pet', meanings: ['宠物'], pos: ['n.'] }],
    ['teach', { w: 'teach', meanings: ['教'], pos: ['v.'] }],
  ]);
  const cases = [
    ['unhappy', '不快乐的', 'adj.', 'happy'], ['happily', '快乐地', 'adv.', 'happy'], ['quickly', '快速地', 'adv.', 'quick'],
    ['happiness', '快乐', 'n.', 'happy'], ['seacoast', '海岸', 'n.', 'coast'],
    ['carpet', '地毯', 'n.', null], ['teacher', '老师', 'n.', null],
  ];
  for (const [w, zh, pos, family] of cases) {
    assert.equal(familyOf({ w, meanings: [zh], pos: [pos] }, (x) => items.get(x) || null), family, w);
  }
  const familyIn = (w) => byWord.get(w)?.row[col.family];
  assert.equal(familyIn('unhappy'), 'happy');
  assert.equal(familyIn('quickly'), 'quick');
});

test('made-up words are no real words and the generator keeps them out', () => {
  const nonwords = JSON.parse(read('www/data/nonwords.json')).rows.map((r) => r[0]);
  assert.ok(nonwords.length >= 300, `${nonwords.length}`);
  assert.equal(new Set(nonwords).size, nonwords.length);
  for (const w of nonwords) {
    assert.match(w, /^[a-z]{5,8}$/);
    assert.ok(!byWord.has(w) && !formOf.has(w), `${w} is a word`);
  }
  // The generator itself, on a small table: never a listed word, never a
  // form of one, never containing a listed bad word.
  const real = ['market', 'basket', 'pocket', 'ticket', 'rocket', 'bracket', 'packet', 'jacket', 'picket', 'socket',
    'locket', 'docket', 'wicket', 'cricket', 'thicket', 'sticker', 'pick', 'rock', 'sock', 'lock', 'stock', 'track'];
  const set = new Set(real);
  const make = () => makeNonwords({
    model: trigramModel(real, 1), isReal: (w) => set.has(w), offensive: ['ock'], count: 30, minLength: 4,
  });
  const made = make();
  assert.ok(made.length > 0);
  for (const w of made) {
    assert.ok(!set.has(w), w);
    assert.ok(!w.includes('ock'), w);
    assert.ok(!set.has(w.replace(/s$/, '')), `${w} is a form of a real word`);
  }
  // The same seed gives the same words.
  assert.deepEqual(make(), made);
  assert.notEqual(seededRandom(1)(), seededRandom(2)());
});

test('the quality sample is the one the seed draws from this data, and DATA.md states its figures', () => {
  const lines = read('tools/quality-sample.tsv').split('\n').filter(Boolean);
  assert.equal(lines[0], 'stratum\trank\tword\tmeanings\tfirst_right\tall_right\tnote');
  const sample = lines.slice(1).map((l) => l.split('\t'));
  // Drawn after the build from the sure items, 100 a stratum, and judged on
  // the words, meanings, parts of speech and sure marks of that build: a
  // change to any of those, or to which stratum a word is in, needs a new
  // draw and judgement. Counts and forms are not judged: a form rule that
  // moves a few counts, and so the order within a stratum, leaves the
  // judgement standing, which is why the judged columns are fingerprinted
  // rather than the draw repeated on the new order.
  assert.equal(judgedFingerprint(words), JUDGED_FINGERPRINT,
    'words, meanings, parts of speech, sure marks or strata changed since the sample was judged: draw and judge a new one');
  const strata = new Map(SAMPLE_STRATA.map((s) => [s.name, s]));
  // The next sample is drawn the same way: 100 sure items of each stratum.
  const next = drawSample(words, SAMPLE_SEED + 1);
  assert.deepEqual(SAMPLE_STRATA.map((st) => next.filter((d) => d.stratum === st.name).length), [100, 100, 100]);
  for (const d of next) {
    assert.ok(d.row[col.sure] === 1 && d.rank >= strata.get(d.stratum).from && d.rank <= strata.get(d.stratum).to, d.row[col.word]);
  }
  const figures = new Map(SAMPLE_STRATA.map((s) => [s.name, { n: 0, first: 0, all: 0 }]));
  assert.equal(new Set(sample.map((r) => r[2])).size, sample.length, 'a word drawn twice');
  sample.forEach(([stratum, , word, shown, first, all]) => {
    const item = byWord.get(word);
    assert.ok(item && item.row[col.sure] === 1, `${word} is no sure item`);
    assert.ok(item.rank >= strata.get(stratum).from && item.rank <= strata.get(stratum).to, `${word}: rank ${item.rank} is out of ranks ${stratum}`);
    const { row } = item;
    assert.equal(shown, row[col.meanings].map((m, k) => `${row[col.pos][k]} ${m}`).join('; '), `${word}: meanings changed since judged`);
    assert.ok(['0', '1'].includes(first) && ['0', '1'].includes(all), `${word}: judge it 0 or 1`);
    const f = figures.get(stratum);
    f.n++;
    f.first += Number(first);
    f.all += Number(all);
  });
  const data = read('DATA.md');
  for (const [name, f] of figures) {
    assert.equal(f.n, 100, name);
    const m = new RegExp(`\\| ranks ${name.replace('-', '–')} \\| (\\d+) \\| (\\d+) % \\| (\\d+) % \\|`).exec(data);
    assert.ok(m, `DATA.md states the figures of ranks ${name}`);
    assert.deepEqual(m.slice(1).map(Number), [f.n, f.first, f.all], name);
  }
  assert.match(data, new RegExp(`seed ${SAMPLE_SEED}`));
  // The first sample, which fell short, stays on record with its figures.
  const first = read('tools/quality-sample-1.tsv').split('\n').filter(Boolean).slice(1).map((l) => l.split('\t'));
  for (const { name } of SAMPLE_STRATA) {
    const rows = first.filter((r) => r[0] === name);
    const m = new RegExp(`\\| ranks ${name.replace('-', '–')}, first sample \\| (\\d+) \\| (\\d+) % \\| (\\d+) % \\|`).exec(data);
    assert.ok(m, `DATA.md states the first sample's figures of ranks ${name}`);
    const sum = (k) => rows.reduce((a, r) => a + Number(r[k]), 0);
    assert.deepEqual(m.slice(1).map(Number), [rows.length, sum(4), sum(5)], `first sample, ${name}`);
  }
});
