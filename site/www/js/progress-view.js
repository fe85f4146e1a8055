// The progress section of the review page: every test result with its
// date, the estimate over time, reviews per day for the last 30 days,
// words by state and the current streak. Charts are inline SVG.

import { el, svg } from './lib/dom.js';
import { allResults } from './results.js';
import { streak, studyDay, wordState } from './scheduler.js';
import { loadLog } from './wordbook.js';

export function formatEstimate(n) {
  const step = n >= 10000 ? 500 : n >= 1000 ? 100 : 50;
  return String(Math.round(n / step) * step).replace(/\B(?=(\d{3})+(?!\d))/g, '\u2009');
}

const TEST_NAMES = { quick: '快速测试', slow: '详细测试' };
const pad = (n) => String(n).padStart(2, '0');
const shortDate = (d) => `${d.getMonth() + 1}/${d.getDate()}`;

// The last `n` study days up to today, oldest first, as 'YYYY-MM-DD'.
export function lastDays(now, n) {
  const d = new Date(studyDay(now) + 'T12:00:00');
  const days = [];
  for (let i = 0; i < n; i++) {
    days.unshift(`${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`);
    d.setDate(d.getDate() - 1);
  }
  return days;
}

function estimateChart(results) {
  const w = 360;
  const h = 150;
  const left = 40;
  const bottom = 22;
  const top = 10;
  const root = svg('svg', { viewBox: `0 0 ${w} ${h}`, role: 'img', 'aria-label': '词汇量估计的变化', id: 'estimate-chart' });
  if (!results.length) {
    root.append(svg('text', { x: w / 2, y: h / 2, class: 'axis', 'text-anchor': 'middle' }, '还没有测试结果'));
    return root;
  }
  const max = Math.max(1000, ...results.map((r) => r.hi || r.estimate)) * 1.1;
  const plotH = h - top - bottom;
  const x = (i) => (results.length === 1 ? left + (w - left) / 2 : left + 8 + (i * (w - left - 16)) / (results.length - 1));
  const y = (v) => top + plotH * (1 - v / max);
  for (const p of [0, 0.5, 1]) {
    root.append(svg('line', { x1: left, x2: w - 4, y1: y(p * max), y2: y(p * max), class: 'grid' }));
    root.append(svg('text', { x: left - 4, y: y(p * max) + 3, class: 'axis', 'text-anchor': 'end' }, formatEstimate(p * max)));
  }
  root.append(svg('polyline', { class: 'line', points: results.map((r, i) => `${x(i).toFixed(1)},${y(r.estimate).toFixed(1)}`).join(' ') }));
  results.forEach((r, i) => {
    const dot = svg('circle', { cx: x(i), cy: y(r.estimate), r: 3.5, class: 'dot' });
    dot.append(svg('title', {}, `${new Date(r.date).toLocaleDateString('zh-CN')} ${TEST_NAMES[r.test]}：约 ${formatEstimate(r.estimate)} 词`));
    root.append(dot);
  });
  const first = new Date(results[0].date);
  const last = new Date(results[results.length - 1].date);
  root.append(svg('text', { x: x(0), y: h - 6, class: 'axis', 'text-anchor': 'start' }, shortDate(first)));
  if (results.length > 1) root.append(svg('text', { x: x(results.length - 1), y: h - 6, class: 'axis', 'text-anchor': 'end' }, shortDate(last)));
  return root;
}

function reviewsChart(log, now) {
  const days = lastDays(now, 30);
  const w = 360;
  const h = 130;
  const left = 26;
  const bottom = 20;
  const top = 8;
  const plotH = h - top - bottom;
  const max = Math.max(10, ...days.map((d) => log[d] || 0));
  const step = (w - left - 4) / days.length;
  const root = svg('svg', { viewBox: `0 0 ${w} ${h}`, role: 'img', 'aria-label': '最近 30 天每天复习的次数', id: 'reviews-chart' });
  for (const p of [0, 1]) {
    const y = top + plotH * (1 - p);
    root.append(svg('line', { x1: left, x2: w - 4, y1: y, y2: y, class: 'grid' }));
    root.append(svg('text', { x: left - 4, y: y + 3, class: 'axis', 'text-anchor': 'end' }, String(Math.round(p * max))));
  }
  days.forEach((d, i) => {
    const n = log[d] || 0;
    if (n) {
      const bh = Math.max(1.5, (plotH * n) / max);
      const bar = svg('rect', { x: left + i * step + step * 0.15, y: top + plotH - bh, width: step * 0.7, height: bh, rx: 1.5,
        class: i === days.length - 1 ? 'bar today' : 'bar' });
      bar.append(svg('title', {}, `${d}：复习 ${n} 次`));
      root.append(bar);
    }
  });
  const label = (i, anchor) => root.append(svg('text', { x: left + i * step + step / 2, y: h - 5, class: 'axis', 'text-anchor': anchor },
    shortDate(new Date(`${days[i]}T12:00:00`))));
  label(0, 'start');
  label(days.length - 1, 'end');
  return root;
}

function stateChart(counts) {
  const total = counts.new + counts.learning + counts.known;
  const w = 360;
  const root = svg('svg', { viewBox: `0 0 ${w} 26`, role: 'img', 'aria-label': '生词本里各状态的单词数', id: 'state-chart' });
  let x = 0;
  for (const [k, colour] of [['new', '#3a86b8'], ['learning', '#f2a93b'], ['known', '#2f7d4f']]) {
    if (!total || !counts[k]) continue;
    const width = (w * counts[k]) / total;
    const r = svg('rect', { x, y: 2, width, height: 22, fill: colour });
    r.append(svg('title', {}, `${k}: ${counts[k]}`));
    root.append(r);
    x += width;
  }
  if (!total) root.append(svg('rect', { x: 0, y: 2, width: w, height: 22, fill: '#d5e4da' }));
  return root;
}

export function renderProgress(container, { book, storage, now = Date.now() }) {
  const counts = { new: 0, learning: 0, known: 0 };
  for (const e of book.entries()) counts[wordState(e)]++;
  const log = loadLog(storage);
  const days = streak(log, now);
  const results = allResults(storage);
  const today = log[studyDay(now)] || 0;
  container.replaceChildren(el('div', { class: 'progress-grid' },
    el('section', { class: 'panel' }, el('h2', {}, '学习概况'),
      el('div', { class: 'stat-row' },
        el('div', {}, el('b', { id: 'streak' }, String(days)), '天连续学习'),
        el('div', {}, el('b', {}, String(today)), '今天复习次数'),
        el('div', {}, el('b', { id: 'count-new' }, String(counts.new)), '新词'),
        el('div', {}, el('b', { id: 'count-learning' }, String(counts.learning)), '学习中'),
        el('div', {}, el('b', { id: 'count-known' }, String(counts.known)), '已掌握')),
      stateChart(counts)),
    el('section', { class: 'panel' }, el('h2', {}, '最近 30 天的复习'), reviewsChart(log, now)),
    el('section', { class: 'panel' }, el('h2', {}, '词汇量的变化'), estimateChart(results)),
    el('section', { class: 'panel' }, el('h2', {}, '每一次测试'),
      results.length
        ? el('table', { class: 'results', id: 'results-table' },
          el('thead', {}, el('tr', {}, el('th', {}, '日期'), el('th', {}, '测试'), el('th', {}, '词汇量'), el('th', {}, '范围'))),
          el('tbody', {}, ...results.slice().reverse().map((r) => el('tr', {},
            el('td', {}, new Date(r.date).toLocaleDateString('zh-CN')),
            el('td', {}, TEST_NAMES[r.test]),
            el('td', {}, `约 ${formatEstimate(r.estimate)}`),
            el('td', {}, Number.isFinite(r.lo) && Number.isFinite(r.hi) ? `${formatEstimate(r.lo)}–${formatEstimate(r.hi)}` : '')))))
        : el('p', {}, '还没有测试结果。', el('a', { href: '../slowtest.php' }, '做一次详细测试')))));
}
