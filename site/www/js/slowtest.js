// The 详细测试 page: four Chinese meanings and 不知道, up to SLOW_LENGTH words,
// each chosen from the answers so far; it ends early once the range is narrow.

import { SLOW_LENGTH, answerSlow, estimateSlow, newSlowState, nextSlowItem, studySelection } from './vocab.js';
import { addResult } from './history.js';
import { VOCAB_KEYS } from './vocab-keys.js';
import { renderOffer } from './offer.js';
import {
  askedLine, bandChart, cautionNote, dateText, el, estimateLine, levelsBlock, loadBank, offerSlot, onKeys, prepareSoon, probeSpeech,
  setState, speak, speechButton, speechWorks, store, studyBlock,
} from './vocab-page.js';

const PROGRESS = VOCAB_KEYS.slow.progress;
const LAST = VOCAB_KEYS.slow.last;

const $ = (id) => document.getElementById(id);
let bank = null;
let state = null;

function show(id) {
  for (const s of ['intro', 'quiz', 'result']) $(s).hidden = s !== id;
  $('status').hidden = true;
  $('main').scrollTop = 0;
}

function showIntro() {
  const last = store.get(LAST);
  const box = $('last');
  box.hidden = !last;
  if (last) {
    box.replaceChildren(el('p', {}, `上次测试（${dateText(last.time)}）：`, estimateLine(last),
      el('button', { class: 'button', type: 'button', onclick: () => showResult(last) }, '查看上次结果')));
  }
  show('intro');
  setState('start');
  $('start').focus();
}

function start() {
  state = newSlowState(bank, Math.floor(Math.random() * 2 ** 31));
  store.set(PROGRESS, state);
  $('feedback').textContent = '';
  showItem();
}

const currentItem = () => (state && !state.done ? state.items[state.answers.length] : null);

function showItem() {
  const item = nextSlowItem(bank, state);
  store.set(PROGRESS, state);
  if (!item) { finish(); return; }
  const n = state.answers.length;
  $('word').textContent = item.word;
  $('ipa').textContent = item.ipa ? `/${item.ipa}/` : '';
  $('count').textContent = `第 ${n + 1} 个（最多 ${SLOW_LENGTH} 个，结果够准就提前结束）`;
  $('progress-bar').style.width = `${(n / SLOW_LENGTH) * 100}%`;
  $('speak').hidden = !speechWorks();
  const buttons = item.choices.map((zh, i) => el('button', {
    class: 'button choice', type: 'button', dataset: { choice: zh }, onclick: () => answer(zh),
  }, el('kbd', {}, String(i + 1)), zh));
  buttons.push(el('button', { class: 'button choice dontknow', id: 'dontknow', type: 'button', onclick: () => answer(null) },
    el('kbd', {}, '5'), '不知道'));
  $('choices').replaceChildren(...buttons);
  document.documentElement.dataset.answered = String(n);
  show('quiz');
  setState('testing');
}

function answer(choice) {
  if (!state || state.done || document.documentElement.dataset.state !== 'testing') return;
  const item = currentItem();
  answerSlow(state, choice);
  store.set(PROGRESS, state);
  const fb = $('feedback');
  const right = choice === item.answer;
  fb.replaceChildren(`上一个：${item.word} = ${item.answer} `,
    el('span', { class: right ? 'right' : 'wrong' }, right ? '✓' : choice === null ? '（不知道）' : '✗'));
  showItem();
}

function finish() {
  const e = estimateSlow(bank, state.answers);
  const result = { time: Date.now(), ...e };
  store.set(LAST, result);
  store.remove(PROGRESS);
  addResult(globalThis.localStorage, {
    test: 'slow', date: new Date(result.time).toISOString(), estimate: e.words, lo: e.low, hi: e.high, asked: e.asked,
  });
  state = null;
  showResult(result);
}

function showResult(r) {
  // Results kept by an older version listed missed words as objects.
  const missed = (r.missed || []).map((m) => (typeof m === 'string' ? m : m.word));
  const { frontier, rest } = studySelection(bank, missed, r.words);
  const parts = [
    el('h2', {}, '你的英语词汇量'),
    estimateLine(r),
    askedLine(r),
    el('p', { class: 'fine' }, '已扣除猜对的部分；「不知道」算作不认识。'),
    cautionNote(r),
    levelsBlock(r.levels),
    bandChart(r.bands, {
      bars: (b) => (b.asked ? b.right / b.asked : null),
      line: (b) => b.share,
      barTitle: (b) => `答对 ${b.right} / ${b.asked}，答错 ${b.wrong}，不知道 ${b.unknown}`,
      lineTitle: (b) => `估计认识 ${Math.round(b.share * 100)}%`,
      caption: '柱：各词频段答对的比例；橙线：扣除猜测后估计认识的比例',
    }),
    el('p', { class: 'actions' },
      el('button', { class: 'button primary', id: 'again', type: 'button', onclick: start }, '再测一次'),
      el('a', { class: 'button', href: './' }, '返回首页')),
    studyBlock(frontier, rest),
    offerSlot(),
  ];
  $('result').replaceChildren(...parts.filter(Boolean));
  renderOffer($('offer'), { words: missed, source: 'slow', estimate: r.words });
  show('result');
  setState('result');
}

async function main() {
  try {
    bank = await loadBank();
  } catch (err) {
    $('status').textContent = '单词数据载入失败，请刷新页面再试一次。';
    setState('error');
    console.error('vocabulary data', err);
    return;
  }
  $('start').addEventListener('click', start);
  speechButton($('speak'), () => currentItem()?.word);
  onKeys((key) => {
    if (document.documentElement.dataset.state !== 'testing' || !state) return false;
    const item = currentItem();
    if (!item) return false;
    if (/^[1-4]$/.test(key)) { answer(item.choices[Number(key) - 1]); return true; }
    if (key === '5' || key === '0') { answer(null); return true; }
    if (key === ' ') { speak(item.word); return true; }
    return false;
  });
  probeSpeech(bank.pool[0] && bank.pool[0].word);
  // A test in progress survives a reload; one kept by an older version
  // (all items dealt at the start, without IPA) starts afresh.
  const saved = store.get(PROGRESS);
  if (saved && saved.kind === 'slow' && !saved.done && Array.isArray(saved.items) && Array.isArray(saved.answers)
      && saved.items.every((it) => 'ipa' in it)) {
    state = saved;
    showItem();
  } else {
    showIntro();
  }
  prepareSoon(bank);
}

main();
