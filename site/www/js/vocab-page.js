// What the two vocabulary-test pages share: loading the word bank, keeping
// state in the page's storage, and drawing results.

import { el, svg } from './lib/dom.js';
import { afterFirstPaint, inSlices } from './lib/later.js';
import { loadWordData } from './worddata.js';
import { pageStorage, readJSON, removeKey, writeJSON } from './lib/storage.js';
import { buildBank, formatWords, levelText, modelSteps } from './vocab.js';
import { migrateVocabKeys } from './vocab-keys.js';

export { el };

// The word bank, parsed and indexed: what the first view and the learner's
// first answer need. The model's tables are worked out just after the page
// is drawn (prepareSoon), not before: the first item computes what it needs
// itself if the learner is quicker than that.
export async function loadBank() {
  const get = async (name) => {
    const data = await loadWordData(name);
    if (!data) throw new Error(`${name} could not be loaded`);
    return data;
  };
  const [words, nonwords] = await Promise.all([get('words.json'), get('nonwords.json')]);
  performance.mark('data parsed');
  const bank = buildBank(words, nonwords);
  performance.mark('bank built');
  return bank;
}

// The model's tables and the engine's first runs of its steps take over a
// hundred milliseconds: they wait until the page has been drawn and then go
// in the site's short slices (the first run of a step, while the engine
// compiles it, a few tens of ms), so a click or key in between is not held
// up for long. A learner quicker than that gets what the answer needs
// worked out on the spot.
export function prepareSoon(bank) {
  const steps = modelSteps(bank);
  afterFirstPaint(() => inSlices(steps.length, (i) => steps[i]())
    .then(() => performance.mark('model prepared')));
}

// Storage can be missing or full (private windows); a test still runs, it
// just does not survive a reload then. What an earlier version kept under
// its old keys is moved before the page first reads.
migrateVocabKeys(pageStorage());
export const store = {
  get: (key) => readJSON(pageStorage(), key),
  set: (key, value) => { writeJSON(pageStorage(), key, value); },
  remove: (key) => removeKey(pageStorage(), key),
};

export function setState(name) {
  document.documentElement.dataset.state = name;
}

export function estimateLine(result) {
  if (result.informative === false) {
    return el('p', { class: 'estimate none', id: 'estimate' }, '这次的回答没法估计出词汇量。');
  }
  return el('p', { class: 'estimate' },
    '约 ', el('b', { id: 'estimate' }, formatWords(result.words)), ' 词',
    el('span', { class: 'range' }, `，可能在 ${formatWords(result.low)}–${formatWords(result.high)} 之间`));
}

const bandLabel = (b) => (b.hi >= 1000 ? `${Math.round(b.hi / 100) / 10}k` : String(b.hi));

// Bar chart of a share per band (0..1), most frequent band on the left.
// `bars` are drawn as columns, `line` (optional) as dots joined by a line.
export function bandChart(bands, { bars, line = null, barTitle, lineTitle, caption }) {
  const w = 560;
  const h = 176;
  const left = 34;
  const bottom = 40;
  const top = 10;
  const plotH = h - top - bottom;
  const step = (w - left - 6) / bands.length;
  const root = svg('svg', { viewBox: `0 0 ${w} ${h}`, class: 'chart', role: 'img', 'aria-label': caption });
  for (const p of [0, 0.5, 1]) {
    const y = top + plotH * (1 - p);
    root.append(svg('line', { x1: left, x2: w - 4, y1: y, y2: y, class: 'grid' }));
    root.append(svg('text', { x: left - 4, y: y + 4, class: 'axis', 'text-anchor': 'end' }, `${Math.round(p * 100)}%`));
  }
  bands.forEach((b, i) => {
    const x = left + i * step;
    const v = bars(b);
    if (v !== null) {
      const bh = Math.max(1, plotH * v);
      const rect = svg('rect', { x: x + step * 0.15, y: top + plotH - bh, width: step * 0.7, height: bh, rx: 2, class: 'bar' });
      rect.append(svg('title', {}, `${b.lo}–${b.hi} 名：${barTitle(b)}`));
      root.append(rect);
    }
    root.append(svg('text', { x: x + step / 2, y: h - bottom + 15, class: 'axis', 'text-anchor': 'middle' }, bandLabel(b)));
  });
  if (line) {
    const pts = bands.map((b, i) => [left + i * step + step / 2, top + plotH * (1 - line(b))]);
    root.append(svg('polyline', { points: pts.map((p) => p.join(',')).join(' '), class: 'line' }));
    pts.forEach(([x, y], i) => {
      const dot = svg('circle', { cx: x, cy: y, r: 3, class: 'dot' });
      dot.append(svg('title', {}, `${bands[i].lo}–${bands[i].hi} 名：${lineTitle(bands[i])}`));
      root.append(dot);
    });
  }
  root.append(svg('text', { x: left + (w - left) / 2, y: h - 3, class: 'axis', 'text-anchor': 'middle' }, '词频排名（左边最常用）'));
  return el('figure', { class: 'chart-box' }, root, el('figcaption', {}, caption));
}

// The estimate against the exam lists: the share of each list the learner
// knows, from the fitted curve over the list's own words. Nothing when the
// data carries no lists.
export function levelsBlock(levels) {
  if (!levels || !levels.length) return null;
  const items = levels.map((l) => el('li', { class: l.share >= 0.9 ? 'reached' : l.share >= 0.7 ? 'close' : 'not' },
    el('b', {}, l.name), `词汇约认识 ${Math.round(l.share * 100)} %`,
    el('span', { class: 'meter', 'aria-hidden': 'true' }, el('span', { style: `width: ${Math.round(l.share * 100)}%` }))));
  return el('section', { class: 'levels', id: 'levels', 'aria-label': levels.map(levelText).join('，') },
    el('h2', {}, '对照考试词表'),
    el('ul', {}, ...items),
    el('p', { class: 'fine' }, '按你的回答估计各考试词表中你认识的比例（每个表的单词按词频逐个计算）。'));
}

// How many items the learner answered, and the made-up ones among them.
export function askedLine(r, nonwords = null) {
  if (!r.asked) return null;
  return el('p', { class: 'fine', id: 'asked' }, `这次共回答了 ${r.asked} 个单词`,
    nonwords ? `（其中 ${nonwords} 个是假词）` : '', '。');
}

// Said when the answers show caution: the range may sit too low.
export function cautionNote(r) {
  if (!r.cautious) return null;
  return el('p', { class: 'warning', id: 'lower-bound' },
    '你对一些很常用的单词也选了「不认识」或「不知道」。估计已考虑这一点，但真实词汇量很可能更高：请把这个结果看作下限。');
}

// Speech from the site server. Set once the server has shown it cannot
// speak; buttons stay hidden then.
let speechBroken = false;
let audio = null;
const speechButtons = new Set();

export function speechUrl(word) {
  return `speech?w=${encodeURIComponent(word)}`;
}

function hideSpeech() {
  speechBroken = true;
  for (const b of speechButtons) b.hidden = true;
}

export function speak(word) {
  if (!word || speechBroken) return;
  if (audio) audio.pause();
  audio = new Audio(speechUrl(word));
  audio.addEventListener('error', hideSpeech, { once: true });
  audio.play().catch((err) => {
    // NotAllowedError is the browser's autoplay rule, not a broken server.
    if (err && err.name !== 'NotAllowedError' && err.name !== 'AbortError') hideSpeech();
  });
}

// A 🔊 button (hidden while the server cannot speak); `word()` is asked on
// each press.
export function speechButton(button, word) {
  speechButtons.add(button);
  button.hidden = speechBroken;
  button.addEventListener('click', () => speak(word()));
  return button;
}

// Asks once whether the server speaks at all, so a site without the speech
// endpoint never shows a button that does nothing.
export function probeSpeech(word) {
  if (!word) return;
  fetch(speechUrl(word), { method: 'HEAD' })
    .then((r) => { if (!r.ok) hideSpeech(); })
    .catch(hideSpeech);
}

export const speechWorks = () => !speechBroken;

export function dateText(time) {
  const d = new Date(time);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

// Keys that the page handles itself, unless the user is typing somewhere.
export function onKeys(handler) {
  document.addEventListener('keydown', (ev) => {
    if (ev.altKey || ev.ctrlKey || ev.metaKey) return;
    if (ev.target instanceof HTMLInputElement || ev.target instanceof HTMLTextAreaElement) return;
    if (handler(ev.key)) ev.preventDefault();
  });
}

// Words with their IPA and meanings, as a list to learn from.
function wordRows(words) {
  return words.map((m) => el('tr', {},
    el('td', { lang: 'en' }, m.word),
    el('td', { class: 'ipa', lang: 'en-fonipa' }, m.ipa ? `/${m.ipa}/` : ''),
    el('td', {}, m.meanings.join('、'))));
}

function wordTableOf(words, id) {
  return el('table', { class: 'study', id },
    el('thead', {}, el('tr', {}, el('th', {}, '单词'), el('th', {}, '音标'), el('th', {}, '中文意思'))),
    el('tbody', {}, ...wordRows(words)));
}

// The study list: the frontier (missed words from the commonest to a little
// above the estimate) first; the rarer missed words behind a disclosure.
// `printable` adds a button that prints just this list.
export function studyBlock(frontier, rest, printable = true) {
  if (!frontier.length && !rest.length) return el('section', { class: 'study-box', id: 'study' }, el('p', {}, '这次没有不认识的单词，太棒了！'));
  const parts = [
    el('h2', {}, frontier.length ? `学习清单：最值得先学的 ${frontier.length} 个单词` : '学习清单'),
    frontier.length
      ? el('p', { class: 'fine' }, '这次没答对的单词里，比你的词汇量常用或略难一些的，按常用程度排列。')
      : el('p', { class: 'fine' }, '没答对的单词都比你现在的水平难很多，可以先放一放。'),
  ];
  if (frontier.length) parts.push(wordTableOf(frontier, 'study-frontier'));
  if (rest.length) {
    parts.push(el('details', { class: 'study-rest', id: 'study-rest' },
      el('summary', {}, `其余 ${rest.length} 个较难的单词`),
      wordTableOf(rest, 'study-rest-table')));
  }
  if (printable) {
    parts.push(el('p', { class: 'actions no-print' },
      el('button', { class: 'button', id: 'print', type: 'button', onclick: () => window.print() }, '打印学习清单')));
  }
  return el('section', { class: 'study-box', id: 'study' }, ...parts);
}

// Where the learning loop's offer ("add these words to 生词本") goes.
export function offerSlot() {
  return el('div', { class: 'offer-slot', id: 'offer' });
}
