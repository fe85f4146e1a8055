// The 快速测试 page: yes/no on up to QUICK_LENGTH words, a third of them made
// up; it ends early once the range is narrow.

import { QUICK_LENGTH, answerQuick, estimateQuick, newQuickState, nextQuickItem, studySelection } from './vocab.js';
import { addResult } from './history.js';
import { VOCAB_KEYS } from './vocab-keys.js';
import { renderOffer } from './offer.js';
import {
  askedLine, bandChart, cautionNote, dateText, el, estimateLine, levelsBlock, loadBank, offerSlot, onKeys, prepareSoon, probeSpeech,
  setState, speechButton, speechWorks, store, studyBlock,
} from './vocab-page.js';

const PROGRESS = VOCAB_KEYS.quick.progress;
const LAST = VOCAB_KEYS.quick.last;

const $ = (id) => document.getElementById(id);
let bank = null;
let state = null;
// The word just answered, which the feedback line shows with its sound.
let previous = null;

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
  state = newQuickState(Math.floor(Math.random() * 2 ** 31));
  previous = null;
  $('feedback').replaceChildren();
  store.set(PROGRESS, state);
  showItem();
}

function showItem() {
  const item = nextQuickItem(bank, state);
  store.set(PROGRESS, state);
  if (!item) { finish(); return; }
  const n = state.answers.length;
  $('word').textContent = item.word;
  $('count').textContent = `第 ${n + 1} 个（最多 ${QUICK_LENGTH} 个，结果够准就提前结束）`;
  $('progress-bar').style.width = `${(n / QUICK_LENGTH) * 100}%`;
  document.documentElement.dataset.answered = String(n);
  show('quiz');
  setState('testing');
}

// The IPA and sound come only after the answer: a made-up word has neither,
// so showing them with the question would give the made-up words away.
function showFeedback(answered) {
  const fb = $('feedback');
  $('speak').hidden = !answered.real || !speechWorks();
  if (!answered.real) {
    previous = null;
    fb.replaceChildren(`上一个「${answered.word}」是编出来的假词。`);
    return;
  }
  const m = bank.byWord.get(answered.word);
  previous = answered.word;
  fb.replaceChildren(`上一个：`, el('b', { lang: 'en' }, answered.word), ' ',
    m && m.ipa ? el('span', { class: 'ipa', lang: 'en-fonipa' }, `/${m.ipa}/`) : '', ' ',
    m ? m.meanings.join('、') : '');
}

function answer(yes) {
  if (!state || state.done || document.documentElement.dataset.state !== 'testing') return;
  const item = state.current;
  answerQuick(state, yes);
  store.set(PROGRESS, state);
  showFeedback(item);
  showItem();
}

function finish() {
  const e = estimateQuick(bank, state.answers);
  const result = { time: Date.now(), ...e };
  store.set(LAST, result);
  store.remove(PROGRESS);
  addResult(globalThis.localStorage, {
    test: 'quick', date: new Date(result.time).toISOString(), estimate: e.words, lo: e.low, hi: e.high, asked: e.asked,
  });
  state = null;
  showResult(result);
}

function showResult(r) {
  const parts = [
    el('h2', {}, '你的英语词汇量'),
    estimateLine(r),
    askedLine(r, r.nonwordsAsked),
  ];
  if (r.unreliable) {
    parts.push(el('p', { class: 'warning', id: 'warning' },
      `注意：${r.nonwordsAsked} 个假词里你选了 ${r.nonwordsClaimed} 个「认识」。照这个比例，真单词里也有不少「认识」是猜的；结果已按此估计，但范围很宽、不太可靠。`,
      '请再测一次，不认识的词如实选「不认识」。'));
  } else if (r.nonwordsClaimed > 0) {
    parts.push(el('p', { class: 'fine' }, `你把 ${r.nonwordsClaimed} 个假词选成了「认识」；结果已考虑到真单词里也可能有猜的「认识」。`));
  }
  parts.push(cautionNote(r));
  // Shares of the exam lists from answers that say nothing about the size
  // would be as empty as the size itself.
  if (r.informative !== false) parts.push(levelsBlock(r.levels));
  parts.push(bandChart(r.bands, {
    bars: (b) => b.share,
    barTitle: (b) => `估计认识 ${Math.round(b.share * 100)}%（问了 ${b.asked} 个，选「认识」${b.yes} 个）`,
    caption: '各词频段中你认识的单词比例（按你的回答估计，已考虑猜测）',
  }));
  parts.push(el('p', { class: 'actions' },
    el('button', { class: 'button primary', id: 'again', type: 'button', onclick: start }, '再测一次'),
    el('a', { class: 'button', href: 'slowtest.php' }, '做详细测试（更准）'),
    el('a', { class: 'button', href: './' }, '返回首页')));
  // Results kept by an older version listed the missed words as `unknown`.
  const missed = r.missed || (r.unknown || []).map((m) => m.word);
  const { frontier, rest } = studySelection(bank, missed, r.words);
  parts.push(studyBlock(frontier, rest));
  parts.push(offerSlot());
  $('result').replaceChildren(...parts.filter(Boolean));
  renderOffer($('offer'), { words: missed, source: 'quick', estimate: r.words });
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
  $('yes').addEventListener('click', () => answer(true));
  $('no').addEventListener('click', () => answer(false));
  speechButton($('speak'), () => previous);
  $('speak').hidden = true;
  onKeys((key) => {
    const s = document.documentElement.dataset.state;
    if (s === 'testing') {
      if (key === 'ArrowLeft' || key === '1') { answer(true); return true; }
      if (key === 'ArrowRight' || key === '2') { answer(false); return true; }
      if (key === ' ' && previous) { $('speak').click(); return true; }
    }
    return false;
  });
  probeSpeech(bank.pool[0] && bank.pool[0].word);
  // A test in progress survives a reload.
  const saved = store.get(PROGRESS);
  if (saved && saved.kind === 'quick' && !saved.done && Array.isArray(saved.answers)) {
    state = saved;
    showItem();
  } else {
    showIntro();
  }
  prepareSoon(bank);
}

main();
