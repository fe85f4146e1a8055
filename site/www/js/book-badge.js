// The 生词本 link in every page's header: shows how many words are waiting
// today (due reviews and new words within the daily limit) and follows
// what other pages change in the book.

import { dayEnd, todayCount } from './scheduler.js';
import { loadSettings, openPageBookInSlices, watchBook } from './wordbook.js';

export function bookCount(book, now = Date.now()) {
  return todayCount(book.entries(), now, loadSettings(book.storage).dailyNew);
}

export function showCount(link, n) {
  let badge = link.querySelector('.count');
  if (!badge) {
    badge = document.createElement('span');
    badge.className = 'count';
    link.append(badge);
  }
  badge.textContent = n > 99 ? '99+' : String(n);
  badge.hidden = n === 0;
  link.title = n ? `生词本：今天有 ${n} 个单词要复习` : '生词本：今天没有要复习的单词';
  link.setAttribute('aria-label', link.title);
  link.dataset.due = String(n);
}

async function start() {
  const link = document.getElementById('book-link');
  if (!link) return;
  const book = await openPageBookInSlices();
  // The book as this page sees it, read-only, for the program's tests.
  window.wordBook = Object.freeze({ snapshot: () => JSON.parse(JSON.stringify(book.entries())) });
  const tile = document.getElementById('book-tool-count');
  const update = () => {
    const n = bookCount(book);
    showCount(link, n);
    if (tile) {
      tile.textContent = String(n);
      tile.hidden = n === 0;
      tile.title = `今天有 ${n} 个单词要复习`;
    }
  };
  update();
  watchBook(book, update);
  // The count changes when the study day turns, with the page left open.
  const refresh = () => setTimeout(() => { update(); refresh(); }, Math.min(dayEnd(Date.now()) - Date.now() + 1000, 3600000));
  refresh();
  document.addEventListener('visibilitychange', () => { if (!document.hidden) update(); });
}

// Reading a big book takes a while; the page's own start goes first.
if (typeof requestIdleCallback === 'function') requestIdleCallback(start, { timeout: 1000 });
else setTimeout(start, 0);
