// The 图文字典 page: a learner's dictionary over the whole word list, with
// pictures where they show a word. Views, in <html data-view>:
//   browse   the first view: everyday topics, their most common words first
//   topic    all words of one topic
//   more     the picture groups that are emoji and little else
//   group    all pictures of one such group
//   results  a search: words, then pictures
//   entry    one word
// Search and ranking are in lexicon.js and dictionary.js; this file only
// draws and wires. Keyboard: / focuses the search box, arrows move between
// cards, Enter opens, Escape goes back.

import { addDetails, buildLexicon, completeLexicon, entryOf, findWord, lookup } from './lexicon.js';
import { isChinese, search as searchPictures } from './dictionary.js';
import { buildTopics, MORE_GROUPS } from './topics.js';
import { fillEntryActions } from './entry-actions.js';
import { loadWordData } from './worddata.js';
import { el } from './lib/dom.js';
import { afterFirstPaint } from './lib/later.js';
import './book-button.js';

// Cards drawn at once: what the window shows and a row or two more, so a
// key press stays quick (drawing, not searching, is what costs); 再显示 and
// scrolling to the end draw the next page.
const CARD_WIDTH = 198; // the grid's smallest column and its gap (CSS)
const CARD_HEIGHT = 62;
// The list's size is read when the window changes, not on every key: reading
// it makes the engine lay the page out there and then.
const listSize = { width: 0, height: 0 };
function measureList() {
  listSize.width = mainEl.clientWidth;
  listSize.height = mainEl.clientHeight;
}
const columns = () => Math.max(1, Math.floor((listSize.width + 8) / CARD_WIDTH));
function pageSize() {
  return Math.min(60, columns() * (Math.ceil(listSize.height / CARD_HEIGHT) + 1));
}
const picturesWithWords = () => columns() * 2;
// Each topic on the first view shows two rows of its commonest words,
// however many fit across.
const TOPIC_PREVIEW = 12;
const PREVIEW_ROWS = 2;
const GROUP_LOOK = {
  smileys: ['😀', '表情'], people: ['🧑', '人物'], animals: ['🐼', '自然'], food: ['🍎', '食物图片'],
  travel: ['✈️', '旅行'], activities: ['⚽', '活动'], objects: ['💡', '物品'], symbols: ['❤️', '符号'],
  flags: ['🏁', '旗帜'],
};
const EXAMPLES = ['apple', 'teacher', 'went', '苹果', '水', '老师'];

const $ = (id) => document.getElementById(id);
const root = document.documentElement;
const box = $('q');
const clearButton = $('clear');
const topicsEl = $('topics');
const statusEl = $('status');
const suggestEl = $('suggest');
const resultsEl = $('results');
const moreButton = $('more');
const picturesBlock = $('pictures');
const pictureResultsEl = $('picture-results');
const browseEl = $('browse');
const entryEl = $('entry');
const emptyEl = $('empty');
const mainEl = $('main');

let lex = null;
let topics = [];
// What is on screen; `back` is what Escape returns to from an entry.
let view = { name: 'browse' };
let back = null;
let pending = []; // cards still to draw: [() => element]
let audio = null;

const ipaText = (ipa) => (ipa ? `/${ipa}/` : '');

function sensesLine(item) {
  const parts = [];
  item.meanings.forEach((m, k) => {
    if (k) parts.push('；');
    if (item.pos[k]) parts.push(el('span', { class: 'pos' }, item.pos[k]), ' ');
    parts.push(m);
  });
  return parts;
}

// The place every card and entry keeps for actions on the word (加入生词本
// comes from the word book's own code, through entry-actions.js).
const actions = (word, where) => fillEntryActions(el('div', { class: 'entry-actions', dataset: { word } }), word, where);

function wordCard(item, note = '') {
  const picture = lex.pictureOf.get(item.key);
  return el('article', {
    class: 'entry',
    role: 'listitem',
    tabindex: '0',
    dataset: { kind: 'word', word: item.word, nav: '' },
    'aria-label': `${item.word} ${item.meanings.join('，')}`,
    onclick: (ev) => { if (!ev.target.closest('.entry-actions')) openWord(item.word); },
  },
  el('div', { class: picture ? 'pic' : 'pic none', 'aria-hidden': 'true' }, picture ? picture.emoji : item.word[0]),
  el('div', { class: 'text' },
    el('div', { class: 'head' },
      el('span', { class: 'en', lang: 'en' }, item.word),
      item.ipa ? el('span', { class: 'ipa', lang: 'en-fonipa' }, ipaText(item.ipa)) : null),
    el('div', { class: 'zh' }, ...sensesLine(item)),
    note ? el('div', { class: 'note' }, note) : null),
  actions(item.word, 'card'));
}

function pictureCard(picture) {
  const words = lex.depicts.get(picture.emoji) || [];
  const keywords = [picture.keywordsEn.join(', '), picture.keywordsZh.join('、')].filter(Boolean).join(' · ');
  return el('article', {
    class: 'entry',
    role: 'listitem',
    tabindex: '0',
    dataset: { kind: 'picture', emoji: picture.emoji, nav: '' },
    title: words.length ? `打开 ${words[0]}` : '显示全部关键词',
    onclick: (ev) => {
      if (words.length) openWord(lex.byKey.get(words[0])[0].word);
      else ev.currentTarget.classList.toggle('open');
    },
  },
  el('div', { class: 'pic', 'aria-hidden': 'true' }, picture.emoji),
  el('div', { class: 'text' },
    el('div', { class: 'en', lang: 'en' }, picture.en),
    el('div', { class: 'zh' }, picture.zh),
    keywords ? el('div', { class: 'kw' }, keywords) : null));
}

function chips(words, onPick) {
  return el('div', { class: 'chips' }, ...words.map((w) => el('button', {
    type: 'button', lang: isChinese(w) ? null : 'en', onclick: () => onPick(w),
  }, w)));
}

let topicsShown = null;
function renderTopics() {
  const current = view.name === 'topic' ? view.topic : (view.name === 'more' || view.name === 'group') ? 'more'
    : view.name === 'browse' ? 'all' : '';
  if (current === topicsShown) return; // unchanged while typing
  topicsShown = current;
  const make = (id, icon, label, onclick) => el('button', {
    type: 'button', 'aria-pressed': String(current === id), dataset: { topic: id }, onclick,
  }, icon ? el('span', { class: 'emoji', 'aria-hidden': 'true' }, icon) : null, label);
  topicsEl.replaceChildren(
    make('all', '', '全部', () => show({ name: 'browse' })),
    ...topics.map((t) => make(t.id, t.icon, t.zh, () => show({ name: 'topic', topic: t.id }))),
    make('more', '', '更多', () => show({ name: 'more' })));
}

function clearMain() {
  for (const node of [suggestEl, resultsEl, moreButton, picturesBlock, browseEl, entryEl, emptyEl]) node.hidden = true;
  resultsEl.replaceChildren();
  pictureResultsEl.replaceChildren();
  pending = [];
  afterPending = null;
  if (audio) { audio.pause(); audio = null; }
}

// Draws the first page of cards; 再显示 draws the next.
let pendingIn = resultsEl;
function fill(container, makers) {
  pending = makers;
  pendingIn = container;
  container.hidden = false;
  container.after(moreButton); // under the list it adds to
  drawMore(container);
}

let afterPending = null; // drawn once the last page is

function drawMore(container = pendingIn) {
  const frag = document.createDocumentFragment();
  for (const make of pending.splice(0, pageSize())) frag.append(make());
  container.append(frag);
  if (!pending.length && afterPending) {
    const then = afterPending;
    afterPending = null;
    then();
  }
  moreButton.hidden = !pending.length;
  if (pending.length) moreButton.textContent = `再显示 ${Math.min(pending.length, pageSize())} 个（还有 ${pending.length} 个）`;
  moreButton.onclick = () => drawMore(container);
}

// The first view is built once and kept: it comes back on every Escape and
// emptied search box, and its 170 cards are the page's heaviest drawing.
let browseBuilt = false;
// Set while the topics below the window still wait for their cards, or the
// cards drawn while the view was hidden for their rows to be measured.
let previewsDue = false;
// A topic on the first view: its heading and two rows of cards.
const TOPIC_HEIGHT = 2 * CARD_HEIGHT + 48;

function topicSection(t, withCards) {
  return el('section', { class: 'topic', dataset: { topic: t.id } },
    el('h2', {},
      el('button', { type: 'button', class: 'topic-title', onclick: () => show({ name: 'topic', topic: t.id }) },
        el('span', { class: 'emoji', 'aria-hidden': 'true' }, t.icon), ` ${t.zh}`,
        el('span', { class: 'count' }, `全部 ${t.items.length} 个 →`))),
    el('div', { class: 'results', role: 'list' }, ...(withCards ? previewCards(t) : [])));
}

const previewCards = (t) => t.items.slice(0, TOPIC_PREVIEW).map((item) => wordCard(item));

function renderBrowse() {
  statusEl.textContent = `共 ${lex.items.length.toLocaleString('zh-CN')} 个单词。输入英文或中文查找（按 / 到搜索框），或从主题开始：方向键移动，回车打开，Esc 返回。`;
  browseEl.hidden = false;
  if (browseBuilt) {
    if (previewsDue) trimPreviews(PREVIEW_ROWS * columns() + 1);
    return;
  }
  // Only the topics the window shows (and one more) get their cards before
  // the view is first drawn; the headings of all are there at once, and the
  // cards of the rest follow once it is on screen, out of sight below.
  const drawnNow = Math.ceil(listSize.height / TOPIC_HEIGHT) + 1;
  const sections = topics.map((t, i) => topicSection(t, i < drawnNow));
  sections.push(el('section', { class: 'topic more-groups' },
    el('h2', {}, '更多图片'),
    groupButtons()));
  browseEl.replaceChildren(...sections);
  browseBuilt = true;
  // Two rows of as many columns as the window may hold, and one card more:
  // only those are laid out to be measured.
  trimPreviews(PREVIEW_ROWS * columns() + 1);
  if (drawnNow >= topics.length) return;
  previewsDue = true;
  afterFirstPaint(() => {
    topics.slice(drawnNow).forEach((t, i) => {
      const grid = sections[drawnNow + i].querySelector('.results');
      if (grid.isConnected && !grid.children.length) grid.append(...previewCards(t));
    });
    // Rows are measured where they are shown; a hidden view waits for that.
    if (!browseEl.hidden) trimPreviews(PREVIEW_ROWS * columns() + 1);
  });
}

// Each topic shows as many cards as fill its first rows. The cards are
// measured in one pass and hidden in another: reading a position after
// every change would lay the page out once per topic. With `shown`, only
// the first `shown` cards of each topic are laid out and measured, which is
// enough when they run past the rows kept; when they do not, all are.
function trimPreviews(shown = 0) {
  previewsDue = browseEl.querySelectorAll('.topic .results:empty').length > 0;
  const grids = [...browseEl.querySelectorAll('.topic .results')].map((grid) => [...grid.children]);
  for (const cards of grids) cards.forEach((c, i) => { c.hidden = shown > 0 && i >= shown; });
  const tops = grids.map((cards) => cards.map((c) => (c.hidden ? Infinity : c.offsetTop)));
  let measureAll = false;
  grids.forEach((cards, g) => {
    const rows = [...new Set(tops[g].filter(Number.isFinite))].sort((a, b) => a - b);
    if (shown > 0 && cards.length > shown && rows.length <= PREVIEW_ROWS) measureAll = true;
    const last = rows[PREVIEW_ROWS - 1];
    if (last !== undefined) cards.forEach((c, i) => { c.hidden = tops[g][i] > last; });
  });
  if (measureAll) trimPreviews();
}

function groupButtons() {
  const groups = MORE_GROUPS.map((id) => lex.pictures.groups.find((g) => g.id === id)).filter(Boolean);
  return el('div', { class: 'chips groups' }, ...groups.map((g) => el('button', {
    type: 'button', dataset: { group: g.id, nav: '' }, onclick: () => show({ name: 'group', group: g.id }),
  }, el('span', { class: 'emoji', 'aria-hidden': 'true' }, GROUP_LOOK[g.id]?.[0] || ''), ` ${g.zh}（${g.count}）`)));
}

function renderTopic(id) {
  const topic = topics.find((t) => t.id === id);
  statusEl.textContent = `「${topic.zh}」共 ${topic.items.length} 个单词，最常用的在前。`;
  fill(resultsEl, topic.items.map((item) => () => wordCard(item)));
}

function renderMore() {
  statusEl.textContent = '按图片分组浏览；表情、符号和旗帜里单词少，放在最后：';
  browseEl.replaceChildren(groupButtons());
  browseBuilt = false;
  browseEl.hidden = false;
}

function renderGroup(id) {
  const g = lex.pictures.groups.find((x) => x.id === id);
  const list = searchPictures(lex.pictures, '', { group: g.index }).results.map((r) => r.entry);
  statusEl.textContent = `「${g.zh}」共 ${list.length} 个图片。Esc 返回。`;
  picturesBlock.hidden = false;
  picturesBlock.querySelector('h2').hidden = true;
  fill(pictureResultsEl, list.map((p) => () => pictureCard(p)));
}

// A word found through one of its forms says so, or the learner wonders why.
const noteFor = (r) => (r.match === 'form' ? `「${r.via}」是 ${r.item.word} 的变化形式` : '');

let lookupMs = 0;

function renderResults(query) {
  const started = performance.now();
  const found = lookup(lex, query);
  lookupMs = performance.now() - started;
  const q = query.trim();
  picturesBlock.querySelector('h2').hidden = false;
  if (found.suggestions.length) {
    suggestEl.replaceChildren(el('span', {}, '您是不是要找：'),
      chips(found.suggestions.map((i) => i.word), (w) => setQuery(w)));
    suggestEl.hidden = false;
  }
  const n = found.results.length;
  const p = found.pictures.length;
  if (!n && !p) {
    statusEl.textContent = found.suggestions.length ? '回车打开第一个建议' : '';
    emptyEl.replaceChildren(
      el('h2', {}, `没有找到「${q}」`),
      el('p', {}, isChinese(q)
        ? '试试更短的词（比如只输入一个字），或者换成英文。'
        : '检查一下拼写，试试只输入单词的开头几个字母，或者换成中文。'),
      el('p', {}, '也可以试试：'), chips(EXAMPLES, (w) => setQuery(w)));
    emptyEl.hidden = false;
    return;
  }
  statusEl.textContent = [n ? `${n} 个单词` : '', p ? `${p} 个相关图片` : ''].filter(Boolean).join('，')
    + (n ? '。回车打开第一个' : '');
  if (n) fill(resultsEl, found.results.map((r) => () => wordCard(r.item, noteFor(r))));
  if (!p) return;
  const makers = found.pictures.map((pic) => () => pictureCard(pic));
  if (!n) {
    picturesBlock.hidden = false;
    fill(pictureResultsEl, makers);
    return;
  }
  // Below a page of words the pictures are out of sight: drawn with the
  // last page of words, not on every key.
  const drawPictures = () => {
    picturesBlock.hidden = false;
    for (const make of makers.slice(0, picturesWithWords())) pictureResultsEl.append(make());
  };
  if (pending.length) afterPending = drawPictures;
  else drawPictures();
}

// The sentence with the word (or one of its forms) in bold where it stands.
function marked(sentence, words) {
  const alternatives = [...new Set(words.filter(Boolean))].sort((a, b) => b.length - a.length)
    .map((w) => w.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
  if (!alternatives.length) return [sentence];
  const parts = sentence.split(new RegExp(`\\b(${alternatives.join('|')})\\b`, 'i'));
  return parts.map((part, i) => (i % 2 ? el('b', {}, part) : part));
}

function speakButton(word) {
  const button = el('button', {
    type: 'button', id: 'speak', class: 'speak', title: `朗读 ${word}`, 'aria-label': `朗读 ${word}`,
    dataset: { state: 'idle' },
    onclick: () => play(button, word),
  }, '🔊');
  return button;
}

function play(button, word) {
  if (audio) audio.pause();
  audio = new Audio(`speech?w=${encodeURIComponent(word)}`);
  const sound = audio;
  button.dataset.state = 'loading';
  sound.addEventListener('playing', () => { button.dataset.state = 'playing'; });
  sound.addEventListener('ended', () => { button.dataset.state = 'done'; });
  sound.addEventListener('error', () => {
    button.dataset.state = 'error';
    button.title = '暂时无法朗读';
  });
  sound.play().catch(() => { if (button.dataset.state === 'loading') button.dataset.state = 'error'; });
}

function renderEntry(word) {
  const item = findWord(lex, word);
  if (!item) {
    view = { name: 'results', query: word };
    box.value = word;
    renderResults(word);
    return;
  }
  const e = entryOf(lex, item);
  statusEl.textContent = back ? '按 Esc 或「返回」回到上一页。' : '';
  const stars = '★'.repeat(e.band.stars) + '☆'.repeat(5 - e.band.stars);
  entryEl.dataset.word = e.word;
  const parts = [
    el('div', { class: 'entry-top' },
      e.picture ? el('div', { class: 'pic big', 'aria-hidden': 'true', title: e.picture.zh }, e.picture.emoji) : null,
      el('div', { class: 'entry-title' },
        el('h2', { class: 'headword', lang: 'en' }, e.word),
        el('div', { class: 'sound-line' },
          // British as school books print it; American too where it differs
          // (the voice of 🔊 is American).
          e.ipa && e.us ? el('span', { class: 'accent' }, '英') : null,
          e.ipa ? el('span', { class: 'ipa', lang: 'en-fonipa' }, ipaText(e.ipa)) : null,
          e.us ? el('span', { class: 'accent' }, '美') : null,
          e.us ? el('span', { class: 'ipa us', lang: 'en-fonipa' }, ipaText(e.us)) : null,
          speakButton(e.word)),
        el('div', { class: 'band', title: `在常用词表中排第 ${e.rank} 位` },
          el('span', { class: 'stars', 'aria-hidden': 'true' }, stars), ` ${e.band.zh}（第 ${e.rank.toLocaleString('zh-CN')} 位）`)),
      el('button', { type: 'button', class: 'back', id: 'back', onclick: goBack, title: '返回（Esc）' }, '← 返回')),
    el('ol', { class: 'senses' }, ...e.senses.map((s) => el('li', {},
      s.pos ? el('span', { class: 'pos' }, s.pos) : null, s.meaning))),
    e.checked ? null : el('p', { class: 'unchecked' }, '两部词典对这个词的释义说法不一，尚未经人工核对，仅供参考。'),
    e.example ? el('p', { class: 'example' }, el('span', { class: 'label' }, '例句'),
      el('span', { lang: 'en' }, ...marked(e.example, [e.word, ...item.forms]))) : null,
    e.exams.length ? el('p', { class: 'exams' }, el('span', { class: 'label' }, '考试'),
      ...e.exams.map((x) => el('span', { class: 'tag' }, x))) : null,
    e.family ? el('p', { class: 'family' }, el('span', { class: 'label' }, '构词'), '由 ',
      el('a', { href: `?w=${encodeURIComponent(e.family)}`, lang: 'en', onclick: (ev) => { ev.preventDefault(); openWord(e.family); } }, e.family),
      ' 变来') : null,
    actions(e.word, 'entry')];
  entryEl.replaceChildren(...parts.filter(Boolean));
  entryEl.hidden = false;
}

function render() {
  clearMain();
  root.dataset.view = view.name;
  clearButton.hidden = !box.value;
  renderTopics();
  if (view.name === 'browse') renderBrowse();
  else if (view.name === 'topic') renderTopic(view.topic);
  else if (view.name === 'more') renderMore();
  else if (view.name === 'group') renderGroup(view.group);
  else if (view.name === 'results') renderResults(view.query);
  else if (view.name === 'entry') renderEntry(view.word);
  mainEl.scrollTop = 0;
  updateUrlSoon();
}

// The address follows the view (so a reload or a link comes back to it),
// once typing pauses: the engine slows pages that rewrite it on every key.
let urlTimer = 0;
function updateUrlSoon() {
  clearTimeout(urlTimer);
  urlTimer = setTimeout(updateUrl, 400);
}

function updateUrl() {
  const params = new URLSearchParams();
  if (view.name === 'results') params.set('q', view.query.trim());
  else if (view.name === 'entry') params.set('w', view.word);
  else if (view.name === 'topic') params.set('topic', view.topic);
  else if (view.name === 'group') params.set('cat', view.group);
  const search = params.toString();
  const url = location.pathname + (search ? `?${search}` : '');
  if (url !== location.pathname + location.search) history.replaceState(null, '', url);
}

function show(next) {
  back = null;
  view = next;
  if (next.name !== 'results') box.value = '';
  render();
}

function openWord(word) {
  if (view.name !== 'entry') {
    const focused = document.activeElement?.closest?.('[data-nav]');
    back = { view, scroll: mainEl.scrollTop, word: focused?.dataset.word, emoji: focused?.dataset.emoji };
  }
  view = { name: 'entry', word };
  render();
  entryEl.querySelector('#speak')?.focus();
}

function goBack() {
  if (!back) { show({ name: 'browse' }); return; }
  const { view: before, scroll, word, emoji } = back;
  back = null;
  view = before;
  box.value = before.name === 'results' ? before.query : '';
  render();
  const card = word ? mainEl.querySelector(`[data-nav][data-word="${CSS.escape(word)}"]`)
    : emoji ? mainEl.querySelector(`[data-nav][data-emoji="${CSS.escape(emoji)}"]`) : null;
  mainEl.scrollTop = scroll;
  (card || box).focus();
}

function setQuery(text) {
  box.value = text;
  box.focus();
  onInput();
}

// Drawn at once, not on the next animation frame: a search takes a few
// milliseconds, and a background view gets no frames. For
// tools/bench-dictionary the page keeps, for the last key, the time from its
// input event to the result drawn and laid out (data-search-ms), to the next
// frame painted (data-paint-ms), and of the search alone (data-lookup-ms).
let inputs = 0;
function onInput() {
  const started = performance.now();
  const token = ++inputs;
  back = null;
  view = box.value.trim() ? { name: 'results', query: box.value } : { name: 'browse' };
  render();
  void mainEl.offsetHeight; // lay out now, so the figure holds the drawing
  root.dataset.lookupMs = lookupMs.toFixed(2);
  root.dataset.searchMs = (performance.now() - started).toFixed(2);
  requestAnimationFrame(() => setTimeout(() => {
    if (token === inputs) root.dataset.paintMs = (performance.now() - started).toFixed(2);
  }, 0));
}

// Arrow keys move between the cards on screen by where they are drawn, so
// they follow the grid whatever the window's width.
function visibleCards() {
  return [...mainEl.querySelectorAll('[data-nav]')].filter((c) => c.offsetParent !== null);
}

function moveFocus(from, key) {
  const cards = visibleCards();
  if (!cards.length) return;
  const i = cards.indexOf(from);
  if (i < 0) { cards[0].focus(); return; }
  if (key === 'ArrowRight' || key === 'ArrowLeft') {
    const next = cards[i + (key === 'ArrowRight' ? 1 : -1)];
    if (next) next.focus();
    return;
  }
  const r = from.getBoundingClientRect();
  const down = key === 'ArrowDown';
  let best = null;
  let bestScore = Infinity;
  for (const c of cards) {
    const b = c.getBoundingClientRect();
    const dy = down ? b.top - r.bottom : r.top - b.bottom;
    if (dy < -2) continue;
    const score = dy * 4 + Math.abs((b.left + b.right) / 2 - (r.left + r.right) / 2);
    if (score < bestScore) { bestScore = score; best = c; }
  }
  if (best) best.focus();
  else if (!down) box.focus();
  else if (pending.length) { drawMore(); moveFocus(from, key); }
}

function onKeyDown(ev) {
  if (ev.altKey || ev.ctrlKey || ev.metaKey) return;
  const typing = ev.target === box;
  if (ev.key === '/' && !typing) {
    ev.preventDefault();
    box.focus();
    box.select();
    return;
  }
  if (ev.key === 'Escape') {
    ev.preventDefault();
    if (view.name === 'entry') goBack();
    else if (box.value) { box.value = ''; onInput(); box.focus(); }
    else if (view.name !== 'browse') { show({ name: view.name === 'group' ? 'more' : 'browse' }); box.focus(); }
    return;
  }
  if (typing) {
    if (ev.key === 'ArrowDown') { ev.preventDefault(); visibleCards()[0]?.focus(); }
    if (ev.key === 'Enter') {
      const first = visibleCards()[0] || (suggestEl.hidden ? null : suggestEl.querySelector('button'));
      if (first) { ev.preventDefault(); first.click(); }
    }
    return;
  }
  // The topics row: left and right along it, down into the list.
  if (ev.target.parentElement === topicsEl && ev.key.startsWith('Arrow')) {
    const next = { ArrowLeft: ev.target.previousElementSibling, ArrowRight: ev.target.nextElementSibling,
      ArrowDown: visibleCards()[0], ArrowUp: box }[ev.key];
    if (next) { ev.preventDefault(); next.focus(); }
    return;
  }
  const card = ev.target.closest?.('[data-nav]');
  if (!card) return;
  if (ev.key.startsWith('Arrow')) {
    ev.preventDefault();
    moveFocus(card, ev.key);
  } else if ((ev.key === 'Enter' || ev.key === ' ') && ev.target === card && card.tagName !== 'BUTTON') {
    ev.preventDefault();
    card.click();
  }
}

async function needData(name) {
  const data = await loadWordData(name);
  if (!data) throw new Error(`${name} could not be loaded`);
  return data;
}

// Example sentences and word forms are a second file, fetched once the page
// is usable; until then (or without it) forms are guessed from spelling.
async function loadDetails() {
  try {
    addDetails(lex, await needData('details.json'));
    // Whichever comes first, the details or the idle time, completes them.
    completeLexicon(lex);
  } catch {
    root.dataset.details = 'missing';
    return;
  }
  root.dataset.details = 'ready';
  if (view.name === 'entry' || view.name === 'results') {
    const focusedWord = document.activeElement?.dataset?.word;
    render();
    if (view.name === 'entry' && !focusedWord) entryEl.querySelector('#speak')?.focus();
  }
}

async function start() {
  try {
    const [words, emoji] = await Promise.all([needData('words.json'), needData('emoji.json')]);
    performance.mark('data parsed');
    lex = buildLexicon(words, { emoji });
    performance.mark('lexicon built');
    topics = buildTopics(lex);
    performance.mark('topics built');
  } catch (err) {
    statusEl.textContent = '字典数据载入失败，请刷新页面再试一次。';
    root.dataset.state = 'error';
    console.error('dictionary data', err);
    return;
  }
  measureList();
  const params = new URLSearchParams(location.search);
  if (params.get('w')) view = { name: 'entry', word: params.get('w') };
  else if (params.get('q')) { box.value = params.get('q'); view = { name: 'results', query: box.value }; }
  else if (topics.some((t) => t.id === params.get('topic'))) view = { name: 'topic', topic: params.get('topic') };
  else if (lex.pictures.groups.some((g) => g.id === params.get('cat'))) view = { name: 'group', group: params.get('cat') };
  render();
  performance.mark('first view drawn');
  // An input method's half-typed pinyin is not a search; the word it commits is.
  box.addEventListener('input', (ev) => { if (!ev.isComposing) onInput(); });
  box.addEventListener('compositionend', onInput);
  document.addEventListener('keydown', onKeyDown);
  mainEl.addEventListener('scroll', () => {
    if (pending.length && mainEl.scrollTop + mainEl.clientHeight > mainEl.scrollHeight - CARD_HEIGHT) drawMore();
  });
  window.addEventListener('resize', () => {
    measureList();
    if (view.name === 'browse') trimPreviews();
  });
  clearButton.addEventListener('click', () => { box.value = ''; onInput(); box.focus(); });
  root.dataset.state = 'ready';
  // The indexes the first search uses, while the learner reads the page.
  afterFirstPaint(() => { completeLexicon(lex); performance.mark('lexicon completed'); });
  loadDetails();
}

start();
