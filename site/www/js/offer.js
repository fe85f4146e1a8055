// "加入生词本 / 推荐学习": a section a result page draws with one call,
//   renderOffer(container, { words, source, estimate })
// words: the words the learner missed (strings, or objects with .word);
// source: 'slow' (详细测试), 'quick' (快速测试, only real words near the
// learner's level are offered), 'llk' or 'plan'; estimate: the vocabulary
// estimate the plan starts from (null: none yet); plan: false leaves the
// plan out. The learner adds the missed words all at once or one by one,
// and the plan's words in batches.

import { EXAM_TAGS, loadWordData, readWords } from './worddata.js';
import { el } from './lib/dom.js';
import { nearLevel, PLAN_BATCH, planWords } from './plan.js';
import { formatEstimate } from './progress-view.js';
import { openPageBook } from './wordbook.js';

const reviewUrl = new URL('../review/', import.meta.url).href;
let wordsLoading = null;

export function loadWords() {
  if (!wordsLoading) {
    wordsLoading = loadWordData('words.json').then((d) => (d ? readWords(d) : null));
  }
  return wordsLoading;
}

function wordButton(book, word, source, onAdded) {
  const b = el('button', { type: 'button', class: 'offer-word', lang: 'en', dataset: { word } });
  const draw = () => {
    const has = book.has(word);
    b.textContent = has ? `✓ ${word}` : `+ ${word}`;
    b.setAttribute('aria-pressed', String(has));
    b.title = has ? `${word} 已在生词本里（再点一下移除）` : `把 ${word} 加入生词本`;
  };
  b.addEventListener('click', () => {
    if (book.has(word)) book.remove(word);
    else book.add(word, source);
    draw();
    onAdded();
  });
  draw();
  return b;
}

export async function renderOffer(container, { words = [], source = 'slow', estimate = null, plan = true } = {}) {
  const book = openPageBook();
  const data = await loadWords();
  container.classList.add('offer');
  if (!data) {
    container.replaceChildren();
    return;
  }
  let list = words.map((w) => (typeof w === 'string' ? w : w && w.word)).filter((w) => typeof w === 'string' && data.byWord.has(w));
  if (source === 'quick') list = nearLevel(data, list, estimate);
  list = [...new Set(list)];
  const parts = [];

  if (list.length) {
    const status = el('p', { class: 'fine', id: 'offer-status', 'aria-live': 'polite' });
    const buttons = [];
    const all = el('button', { type: 'button', class: 'button primary', id: 'offer-all' });
    const update = () => {
      const left = list.filter((w) => !book.has(w)).length;
      all.textContent = left ? `全部加入生词本（${left} 个）` : '都已在生词本里';
      all.disabled = left === 0;
      status.replaceChildren(`生词本里现有 ${book.size} 个单词。`, el('a', { href: reviewUrl, id: 'offer-review' }, '去复习 →'));
    };
    all.addEventListener('click', () => {
      book.addAll(list, source === 'plan' ? 'plan' : source);
      for (const b of buttons) b.dispatchEvent(new CustomEvent('refresh'));
      update();
    });
    for (const w of list) {
      const b = wordButton(book, w, source === 'plan' ? 'plan' : source, update);
      b.addEventListener('refresh', () => {
        b.textContent = `✓ ${w}`;
        b.setAttribute('aria-pressed', 'true');
      });
      buttons.push(b);
    }
    parts.push(el('h2', {}, '加入生词本'),
      el('p', {}, source === 'quick' ? '这次选了「不认识」、又和你的水平相近的单词：' : '这次答错和不知道的单词：'),
      el('div', { class: 'offer-words' }, ...buttons),
      el('p', { class: 'actions' }, all), status);
    update();
  }

  if (!plan) {
    container.replaceChildren(...parts);
    return;
  }
  // The plan: the next batch of words at and just above the estimate.
  const planBox = el('div', { class: 'plan', id: 'plan' });
  const tagSelect = el('select', { id: 'plan-list' },
    el('option', { value: '' }, '全部常用词'),
    ...EXAM_TAGS.filter(([code]) => data.list.some((w) => w.tags.includes(code))).map(([code, name]) => el('option', { value: code }, name)));
  const drawPlan = () => {
    const exclude = new Set(book.entries().map((e) => e.word));
    const batch = planWords(data, estimate ?? 0, { tag: tagSelect.value, exclude, count: PLAN_BATCH });
    const add = el('button', {
      type: 'button', class: 'button primary', id: 'plan-add', disabled: batch.length === 0,
      onclick: () => {
        const n = book.addAll(batch.map((w) => w.word), 'plan');
        drawPlan();
        planBox.querySelector('#plan-done').textContent = `已加入 ${n} 个，生词本里现有 ${book.size} 个单词。`;
        planBox.querySelector('#plan-add')?.focus();
      },
    }, batch.length ? `加入这 ${batch.length} 个` : '这个范围的词都在生词本里了');
    planBox.replaceChildren(
      el('ul', { class: 'plan-words', id: 'plan-words' }, ...batch.map((w) => el('li', { dataset: { word: w.word } },
        el('b', { lang: 'en' }, w.word), ' ', w.meanings[0]))),
      el('p', { class: 'actions' }, add, ' ', el('a', { class: 'button', href: reviewUrl }, '去复习')),
      el('p', { class: 'fine', id: 'plan-done', 'aria-live': 'polite' }));
  };
  tagSelect.addEventListener('change', drawPlan);
  parts.push(el('h2', {}, '推荐学习'),
    el('p', {}, estimate ? `按你的词汇量（约 ${formatEstimate(estimate)} 词）：最常用、你又可能还不认识的单词，每次 ${PLAN_BATCH} 个。`
      : `还没有测试结果，先从最常用的单词开始，每次 ${PLAN_BATCH} 个；做一次词汇量测试后会更准。`),
    el('label', {}, '词表 ', tagSelect), planBox);
  drawPlan();
  container.replaceChildren(...parts);
}
