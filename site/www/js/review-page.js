// 生词本 · 今日复习: today's reviews (cards and quizzes), the book to browse
// and edit, and progress. The session, scheduling and quiz logic live in
// review.js, scheduler.js and wordbook.js; this file draws and listens.

import { loadWordData, meaningsWithPos, readDetailsInSlices, readWordsInSlices } from './worddata.js';
import { el } from './lib/dom.js';
import { afterFirstPaint } from './lib/later.js';
import { makeRandom, randomSeed } from './lib/random.js';
import { pageStorage } from './lib/storage.js';
import { listenChoices, meaningChoices, newSession, quizKind, recordAnswer, recordQuiz } from './review.js';
import { GRADES, preview, review, State, studyDay, todaysWork, wordState } from './scheduler.js';
import { loadSettings, logReview, openPageBook, openPageBookInSlices, readSummary, saveSettings, SOURCES, summaryWork, watchBook } from './wordbook.js';

const $ = (id) => document.getElementById(id);
const storage = pageStorage();
const rng = makeRandom(randomSeed());

// The whole book, read once the first card is on screen (a big one takes a
// while); until then the card comes from the book's summary.
let book = null;
// The word data: the first card is shown from the book alone, and its
// pronunciation, meanings and quizzes follow once this has come.
let words = null;
let wordsReady = null;
let details = new Map();
let session = null;
// The card on screen: { word, entry, w, kind: null|'meaning'|'listen', phase:
// 'question'|'answer'|'quiz'|'feedback', quiz, shownAt, grade }.
let current = null;
let speechBroken = false;
let startPending = false;
let audio = null;

function setState(name) { document.documentElement.dataset.state = name; }
function setCard(phase) { document.documentElement.dataset.card = phase; }

// ---- speech ----

const speechUrl = (word) => `../speech?w=${encodeURIComponent(word)}`;

function hideSpeech() {
  speechBroken = true;
  for (const b of document.querySelectorAll('.speak')) b.hidden = true;
}

function speak(word) {
  if (speechBroken || !word) return;
  if (audio) audio.pause();
  audio = new Audio(speechUrl(word));
  audio.addEventListener('error', hideSpeech, { once: true });
  audio.play().catch((err) => {
    // NotAllowedError is the autoplay rule (no key or click yet), not a broken server.
    if (err && err.name !== 'NotAllowedError' && err.name !== 'AbortError') hideSpeech();
  });
}

function probeSpeech(word) {
  fetch(speechUrl(word), { method: 'HEAD' }).then((r) => { if (!r.ok) hideSpeech(); }).catch(hideSpeech);
}

const speakButton = (word) => el('button', {
  type: 'button', class: 'speak', title: '听读音', 'aria-label': '听读音', hidden: speechBroken, onclick: () => speak(word),
}, '🔊');

// ---- the session ----

function intervalText(card, now) {
  const ms = card.due - now;
  const min = Math.round(ms / 60000);
  if (min < 60) return `${Math.max(1, min)} 分钟`;
  const h = Math.round(ms / 3600000);
  if (h < 24) return `${h} 小时`;
  const d = Math.round(ms / 86400000);
  if (d < 31) return `${d} 天`;
  if (d < 365) return `${Math.round(d / 30)} 个月`;
  return `${(d / 365).toFixed(1)} 年`;
}

function startSession(work = todaysWork(book.entries(), Date.now(), loadSettings(storage).dailyNew)) {
  session = newSession(work);
  session.total = session.queue.length;
  nextCard();
}

function sessionBar() {
  if (!session || !session.total) { $('session-bar').replaceChildren(); return; }
  const left = session.left ?? session.queue.length;
  const share = Math.min(1, session.done / Math.max(1, session.done + left));
  $('session-bar').replaceChildren(
    el('span', {}, `已复习 ${session.done}`),
    el('div', { class: 'progress', 'aria-hidden': 'true' }, el('div', { style: `width:${(share * 100).toFixed(1)}%` })),
    el('span', {}, `还剩 ${left}`));
}

function nextCard() {
  sessionBar();
  // A word removed or marked known in another page meanwhile is skipped.
  while (session.queue.length) {
    if (showEntry(book.get(session.queue[0]))) return;
    session.queue.shift();
  }
  current = null;
  drawSummary();
}

// Draws the entry's card; false when it is not one to ask (gone, known, or
// a word the data does not have).
function showEntry(entry) {
  if (!entry || entry.known) return false;
  const { word } = entry;
  const w = words ? words.byWord.get(word) : { word, ipa: '', meanings: [], pos: [] };
  if (!w) return false;
  const kind = words ? quizKind(entry, rng, !speechBroken) : null;
  current = { word, entry, w, kind, phase: kind ? 'quiz' : 'question', shownAt: performance.now(), quiz: null };
  if (kind) current.quiz = kind === 'listen' ? listenChoices(words, w, rng) : meaningChoices(words, w, rng);
  if (current.quiz && current.quiz.choices.length < 4) { current.kind = null; current.phase = 'question'; }
  drawCard();
  return true;
}

function wordHead(showWord = true) {
  const { w, entry } = current;
  const nodes = [];
  if (showWord) {
    nodes.push(el('div', { class: 'word-row' }, el('p', { class: 'word', id: 'word', lang: 'en' }, w.word), speakButton(w.word)));
    nodes.push(el('p', { class: 'ipa', lang: 'en-fonipa' }, w.ipa ? `/${w.ipa}/` : ''));
  }
  const origin = SOURCES[entry.source];
  nodes.push(el('p', { class: 'source' }, !entry.card ? `新词 · 来自${origin}` : `第 ${entry.card.reps + 1} 次复习 · 来自${origin}`));
  return nodes;
}

function answerBlock() {
  const { w, word } = current;
  const example = details.get(word)?.example;
  return el('div', { class: 'answer', id: 'answer' },
    w.meanings.length
      ? el('ul', { class: 'meanings' }, ...meaningsWithPos(w).map((m) => el('li', {}, m.pos ? el('i', {}, m.pos) : null, m.meaning)))
      : el('p', { class: 'fine' }, '（词表里没有这个词的释义）'),
    example ? el('p', { class: 'example', lang: 'en' }, example) : null);
}

function gradeButtons() {
  const now = Date.now();
  const next = preview(current.entry.card, now);
  return el('div', { class: 'actions', id: 'grades' }, ...GRADES.map((g, i) => el('button', {
    type: 'button', class: `grade ${g.name}`, dataset: { grade: String(g.grade) }, onclick: () => answer(g.grade),
  }, el('kbd', {}, g.key), ` ${g.label}`, el('small', {}, intervalText(next[i], now)))));
}

function drawCard() {
  const { phase, kind, quiz, w } = current;
  const parts = [];
  if (phase === 'question') {
    parts.push(...wordHead());
    parts.push(el('div', { class: 'actions' },
      el('button', { type: 'button', class: 'primary', id: 'show', onclick: showAnswer }, '显示答案 ', el('kbd', {}, '空格'))));
  } else if (phase === 'answer') {
    parts.push(...wordHead(), answerBlock(), gradeButtons());
  } else if (phase === 'quiz' || phase === 'feedback') {
    const listen = kind === 'listen';
    parts.push(el('p', { class: 'kind' }, listen ? '听音选词：听读音，选出听到的单词' : '看词选义：选出这个单词的中文意思'));
    if (listen) {
      parts.push(el('div', { class: 'word-row' }, el('button', {
        type: 'button', class: 'speak big', id: 'listen', title: '再听一遍（空格）', 'aria-label': '再听一遍', onclick: () => speak(w.word),
      }, '🔊')));
      if (phase === 'feedback') parts.push(...wordHead().slice(0, 2));
    } else {
      parts.push(...wordHead().slice(0, 2));
    }
    parts.push(el('div', { class: 'choices', id: 'choices' }, ...quiz.choices.map((c, i) => {
      const cls = phase === 'feedback' ? (c === quiz.answer ? ' right' : c === current.chosen ? ' wrong' : '') : '';
      return el('button', {
        type: 'button', class: `choice${cls}`, lang: listen ? 'en' : 'zh-CN', dataset: { choice: c },
        disabled: phase === 'feedback' && c !== quiz.answer && c !== current.chosen, onclick: () => choose(c),
      }, el('kbd', {}, String(i + 1)), ` ${c}`);
    })));
    if (phase === 'feedback') {
      const right = current.chosen === quiz.answer;
      parts.push(el('p', { class: `feedback ${right ? 'right' : 'wrong'}` }, right ? '✓ 答对了' : `✗ 正确答案：${quiz.answer}`));
      parts.push(answerBlock());
      parts.push(el('div', { class: 'actions' },
        el('button', { type: 'button', class: 'primary', id: 'continue', onclick: () => answer(current.grade) }, '继续 ', el('kbd', {}, '空格'))));
    }
  }
  $('card').replaceChildren(...parts);
  setCard(phase);
  focusFirst();
  if (phase === 'quiz' && kind === 'listen') speak(w.word);
}

// The card's main control takes the focus, so the keyboard works at once
// and the focus ring shows where it is.
function focusFirst() {
  const target = $('show') || $('continue') || document.querySelector('#grades .grade.good') || document.querySelector('#choices .choice');
  if (target) target.focus({ preventScroll: true });
}

function showAnswer() {
  if (!current || current.phase !== 'question') return;
  if (!words) {
    // The meanings are on their way; the answer shows as they come.
    const asked = current;
    wordsReady.then(() => { if (current === asked) showAnswer(); });
    return;
  }
  current.phase = 'answer';
  drawCard();
  speak(current.word);
}

function choose(choice) {
  if (!current || current.phase !== 'quiz') return;
  const right = choice === current.quiz.answer;
  current.chosen = choice;
  current.grade = recordQuiz(session, right, performance.now() - current.shownAt);
  current.phase = 'feedback';
  drawCard();
}

function answer(grade) {
  if (!current || (current.phase !== 'answer' && current.phase !== 'feedback')) return;
  if (!book) {
    // Answered before the book was read: the grade counts only if the
    // card shown is still the first of the real work.
    const asked = current;
    openFullBook();
    if (current !== asked) return;
  }
  const now = Date.now();
  const entry = book.fresh(current.word);
  if (entry) {
    const card = review(entry.card, grade, now);
    book.setCard(current.word, card, now);
    logReview(storage, studyDay(now));
    recordAnswer(session, current.word, grade, card, now);
  } else {
    session.queue.shift();
  }
  updateCounts();
  nextCard();
}

function drawSummary() {
  const now = Date.now();
  const work = todaysWork(book.entries(), now, loadSettings(storage).dailyNew);
  const tomorrow = todaysWork(book.entries(), now + 86400000, loadSettings(storage).dailyNew).due.length;
  $('session-bar').replaceChildren();
  const parts = [];
  if (!book.size) {
    parts.push(el('h2', {}, '生词本还是空的'),
      el('p', {}, '做一次词汇量测试、在字典里查词，或者玩连连看，都可以把生词加进来；也可以直接按测试结果加入推荐的单词。'),
      el('p', { class: 'actions' },
        el('a', { class: 'button', href: '../slowtest.php' }, '做详细测试'),
        el('a', { class: 'button', href: '../quicktest.php' }, '做快速测试'),
        el('a', { class: 'button', href: '../search.php' }, '查字典')));
    const offer = el('div', { class: 'offer' });
    parts.push(offer);
    showOffer(offer);
  } else if (session && session.done) {
    const g = session.grades;
    parts.push(el('h2', { id: 'summary-title' }, '今天的复习完成了 🎉'),
      el('div', { class: 'figures' },
        el('div', {}, el('b', { id: 'summary-words' }, String(session.words.size)), '个单词'),
        el('div', {}, el('b', {}, String(session.done)), '次作答'),
        el('div', {}, el('b', {}, `${g.good + g.easy}`), '认识 / 简单'),
        el('div', {}, el('b', {}, `${g.again + g.hard}`), '忘记 / 模糊'),
        session.quizzes.asked ? el('div', {}, el('b', {}, `${session.quizzes.right}/${session.quizzes.asked}`), '小测验答对') : null),
      el('p', {}, `明天约有 ${tomorrow} 个单词要复习。`));
  } else {
    parts.push(el('h2', { id: 'summary-title' }, '今天没有要复习的单词'), el('p', {}, `明天约有 ${tomorrow} 个单词要复习。`));
  }
  if (book.size) {
    parts.push(el('p', { class: 'actions' },
      work.due.length + work.fresh.length ? el('button', { type: 'button', class: 'primary', id: 'again', onclick: () => startSession() }, '继续复习') : null,
      el('a', { class: 'button', href: '../llk/?level=book', id: 'play-book' }, '用连连看玩我的生词'),
      el('a', { class: 'button', href: '#book' }, '看看单词本')));
  }
  $('card').replaceChildren(el('div', { class: 'summary' }, ...parts));
  setCard(book.size ? 'summary' : 'empty');
  const first = $('card').querySelector('button, a');
  if (first) first.focus({ preventScroll: true });
}

// ---- the book ----

// The plan's offer, and progress, are loaded when first shown.
async function showOffer(container) {
  const [{ renderOffer }, { latestEstimate }] = await Promise.all([import('./offer.js'), import('./results.js')]);
  renderOffer(container, { words: [], source: 'plan', estimate: latestEstimate(storage) });
}

const BOOK_PAGE = 100;
let bookShown = BOOK_PAGE;

function dateText(ms) {
  const d = new Date(ms);
  return `${d.getMonth() + 1}月${d.getDate()}日`;
}

function nextText(entry, now) {
  const state = wordState(entry);
  if (entry.known) return '已认识';
  if (!entry.card) return '未学';
  if (entry.card.due <= now) return '现在';
  if (studyDay(entry.card.due) === studyDay(now)) return '今天';
  return dateText(entry.card.due);
}

const STATE_NAMES = { new: '新词', learning: '学习中', known: '已掌握' };

function drawBook() {
  const view = $('view-book');
  const query = $('book-q') ? $('book-q').value : '';
  const filter = $('book-filter') ? $('book-filter').value : '';
  const settings = loadSettings(storage);
  if (!$('book-q')) {
    view.replaceChildren(
      el('div', { class: 'book-tools' },
        el('label', { class: 'visually-hidden', for: 'book-q' }, '在生词本里找'),
        el('input', { type: 'search', id: 'book-q', placeholder: '找单词或中文意思', autocomplete: 'off', spellcheck: 'false', oninput: () => { bookShown = BOOK_PAGE; drawBook(); } }),
        el('label', {}, '显示 ', el('select', { id: 'book-filter', onchange: () => { bookShown = BOOK_PAGE; drawBook(); } },
          el('option', { value: '' }, '全部'), el('option', { value: 'new' }, '新词'), el('option', { value: 'learning' }, '学习中'),
          el('option', { value: 'known' }, '已掌握'))),
        el('label', { title: '每天最多开始学的新词数' }, '每天新词 ', el('input', {
          type: 'number', id: 'daily-new', min: '0', max: '500', value: String(settings.dailyNew),
          onchange: (ev) => {
            const n = Math.max(0, Math.min(500, Math.round(Number(ev.target.value)) || 0));
            ev.target.value = String(n);
            saveSettings(storage, { dailyNew: n });
            updateCounts();
          },
        }))),
      el('div', { id: 'book-body' }),
      el('div', { id: 'book-offer' }));
    showOffer($('book-offer'));
  }
  const now = Date.now();
  const q = query.trim().toLowerCase();
  const list = book.entries().filter((e) => {
    if (filter && wordState(e) !== filter) return false;
    if (!q) return true;
    const w = words && words.byWord.get(e.word);
    return e.word.toLowerCase().includes(q) || (w && w.meanings.some((m) => m.includes(q)));
  }).sort((a, b) => b.added - a.added || (a.word < b.word ? -1 : 1));
  const rows = list.slice(0, bookShown).map((e) => {
    const w = words && words.byWord.get(e.word);
    const state = wordState(e);
    return el('tr', { class: e.known ? 'known' : '', dataset: { word: e.word } },
      el('td', { class: 'w', lang: 'en' }, e.word),
      el('td', { class: 'zh' }, w ? w.meanings.join('、') : ''),
      el('td', {}, el('span', { class: `state ${state}` }, STATE_NAMES[state])),
      el('td', {}, SOURCES[e.source]),
      el('td', { class: 'next' }, nextText(e, now)),
      el('td', { class: 'act' },
        el('button', { type: 'button', class: 'known-toggle', onclick: () => { book.markKnown(e.word, !e.known); updateCounts(); drawBook(); } },
          e.known ? '重新学' : '标为认识'),
        ' ',
        el('button', { type: 'button', class: 'remove', title: `从生词本移除 ${e.word}`, onclick: () => { book.remove(e.word); updateCounts(); drawBook(); } },
          '移除')));
  });
  const body = $('book-body');
  if (!book.size) {
    body.replaceChildren(el('p', {}, '生词本还是空的。'));
    return;
  }
  body.replaceChildren(
    el('p', { class: 'fine', id: 'book-summary' }, `共 ${book.size} 个单词${q || filter ? `，找到 ${list.length} 个` : ''}。`),
    el('table', { class: 'book-list', id: 'book-list' },
      el('thead', {}, el('tr', {}, ...['单词', '中文意思', '状态', '来自', '下次复习', ''].map((h) => el('th', {}, h)))),
      el('tbody', {}, ...rows)),
    list.length > bookShown ? el('button', { type: 'button', class: 'more', onclick: () => { bookShown += BOOK_PAGE; drawBook(); } },
      `再显示 ${Math.min(BOOK_PAGE, list.length - bookShown)} 个`) : null);
}

// ---- views ----

function updateCounts(work = todaysWork(book.entries(), Date.now(), loadSettings(storage).dailyNew)) {
  showCounts(work.due.length + work.fresh.length, book.size);
}

function showCounts(n, size) {
  $('today-count').textContent = String(n);
  $('today-count').hidden = n === 0;
  $('book-size').textContent = String(size);
  document.documentElement.dataset.due = String(n);
}

const VIEWS = ['review', 'book', 'progress'];

const viewName = () => (VIEWS.includes(location.hash.slice(1)) ? location.hash.slice(1) : 'review');

function showTabs(name) {
  for (const v of VIEWS) {
    $(`view-${v}`).hidden = v !== name;
    $(`tab-${v}`).setAttribute('aria-selected', String(v === name));
  }
  document.documentElement.dataset.view = name;
}

function showView(work) {
  ensureBook();
  const name = viewName();
  showTabs(name);
  if (name === 'book') drawBook();
  if (name === 'progress') {
    import('./progress-view.js').then(({ renderProgress }) => renderProgress($('view-progress'), { book, storage }));
  }
  if (name === 'review') {
    if (!session || (!current && session.queue.length === 0)) startSession(work);
    else focusFirst();
  }
}

function onKey(ev) {
  if (ev.altKey || ev.ctrlKey || ev.metaKey || !current) return;
  if (document.documentElement.dataset.view !== 'review') return;
  const t = ev.target;
  if (t instanceof HTMLInputElement || t instanceof HTMLSelectElement || t instanceof HTMLTextAreaElement) return;
  const k = ev.key;
  let handled = true;
  if (current.phase === 'question' && (k === ' ' || k === 'Enter')) showAnswer();
  else if (current.phase === 'answer' && /^[1-4]$/.test(k)) answer(GRADES[Number(k) - 1].grade);
  else if (current.phase === 'answer' && k === ' ') speak(current.word);
  else if (current.phase === 'quiz' && /^[1-4]$/.test(k)) choose(current.quiz.choices[Number(k) - 1]);
  else if (current.phase === 'quiz' && k === ' ' && current.kind === 'listen') speak(current.word);
  else if (current.phase === 'feedback' && (k === ' ' || k === 'Enter')) answer(current.grade);
  else handled = false;
  if (handled) ev.preventDefault();
}

// The first card and the counts from the book's summary, before the book
// is read.
function showGlance(seen) {
  showTabs('review');
  showCounts(seen.due + seen.fresh, seen.size);
  session = newSession({ due: [seen.first], fresh: [] });
  session.total = seen.due + seen.fresh;
  session.left = session.total;
  sessionBar();
  showEntry(seen.first);
}

function onBookChange() {
  updateCounts();
  if (document.documentElement.dataset.view === 'book') drawBook();
  // Words added to an empty book (from the plan offered there) start
  // the day's reviews at once, once the whole batch is in.
  if (document.documentElement.dataset.card === 'empty' && book.size && !startPending) {
    startPending = true;
    setTimeout(() => {
      startPending = false;
      if (document.documentElement.dataset.card === 'empty' && document.documentElement.dataset.view === 'review') startSession();
    });
  }
}

// Reads the whole book; the real work then takes over from the summary's
// glance: the card on screen stays when it is the real first card, as the
// book has it, and is replaced when the summary was out of date.
function openFullBook() {
  if (book) return;
  book = openPageBook();
  const work = todaysWork(book.entries(), Date.now(), loadSettings(storage).dailyNew);
  updateCounts(work);
  watchBook(book, onBookChange);
  document.documentElement.dataset.book = 'ready';
  if (!session) return;
  const shown = current;
  session = newSession(work);
  session.total = session.queue.length;
  const entry = shown && book.get(shown.word);
  if (shown && session.queue[0] === shown.word && JSON.stringify(entry) === JSON.stringify(shown.entry)) {
    shown.entry = entry;
    sessionBar();
  } else if (document.documentElement.dataset.view === 'review') {
    nextCard();
  }
}

function ensureBook() {
  if (!book) openFullBook();
}

// ---- the page's read-only state, for the program's tests ----

function snapshot() {
  ensureBook();
  return {
    view: document.documentElement.dataset.view || '',
    book: book ? book.size : 0,
    queue: session ? session.queue.slice() : [],
    done: session ? session.done : 0,
    entries: book ? JSON.parse(JSON.stringify(book.entries())) : [],
    current: current ? { word: current.word, kind: current.kind, phase: current.phase, answer: current.quiz ? current.quiz.answer : null } : null,
  };
}

function main() {
  window.review = Object.freeze({ snapshot });
  const started = performance.now();
  const T = [];
  const mark = (n) => T.push(`${n}:${(performance.now() - started).toFixed(1)}`);
  // The word data comes over the network while the book is read and the
  // first card is drawn; it is read in slices, like the book after a
  // glance, so that a key, a click or the next page is not held up by it.
  wordsReady = loadWordData('words.json', { inSlices: true }).then(async (data) => {
    if (!data) throw new Error('words.json');
    words = await readWordsInSlices(data);
  });
  $('status').hidden = true;
  window.addEventListener('hashchange', () => showView());
  document.addEventListener('keydown', onKey);
  // Today's first card from the book's summary when it can tell, the book
  // read right after it is on screen; else the book now.
  const now = Date.now();
  const seen = viewName() === 'review' ? summaryWork(readSummary(storage, now), now, loadSettings(storage).dailyNew) : null;
  if (seen && seen.first) {
    showGlance(seen);
    mark('glance');
    afterFirstPaint(() => openPageBookInSlices().then(openFullBook));
  } else {
    openFullBook();
    mark('open');
    showView();
  }
  mark('view');
  document.documentElement.dataset.marks = T.join(' ');
  setState('ready');
  // For the benchmark: ms from navigation to ready, and of that in this script.
  document.documentElement.dataset.readyAt = performance.now().toFixed(1);
  document.documentElement.dataset.readyMs = (performance.now() - started).toFixed(1);

  wordsReady.then(() => {
    ensureBook();
    // The card on screen gets its pronunciation; a word the data does not
    // have is passed over.
    if (current && !words.byWord.get(current.word)) {
      session.queue.shift();
      nextCard();
    } else if (current) {
      current.w = words.byWord.get(current.word);
      if (current.phase === 'question') drawCard();
    }
    if (document.documentElement.dataset.view === 'book') drawBook();
    const first = words.list[0];
    if (first) probeSpeech(first.word);
    document.documentElement.dataset.words = 'ready';
  }).catch(() => {
    $('status').textContent = '单词数据载入失败，请刷新页面再试一次。';
    $('status').hidden = false;
    setState('error');
  });
  // Example sentences come with the fuller data, when the site has it.
  loadWordData('details.json', { inSlices: true }).then(async (d) => {
    details = await readDetailsInSlices(d);
    if (current && (current.phase === 'answer' || current.phase === 'feedback')) drawCard();
  });
}

main();
