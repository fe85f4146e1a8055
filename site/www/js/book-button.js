// 加入生词本 on the dictionary's word cards and entries; pressed again, it
// takes the word out. The dictionary shows it through entry-actions.js.

import { el } from './lib/dom.js';
import { openPageBook } from './wordbook.js';
import { addEntryAction } from './entry-actions.js';

const book = openPageBook();

export function bookButton(word, small = false) {
  const b = el('button', { type: 'button', class: small ? 'add-book small' : 'add-book', dataset: { word } });
  const draw = () => {
    const has = book.has(word);
    b.textContent = has ? (small ? '✓ 生词本' : '✓ 已在生词本') : (small ? '+ 生词本' : '+ 加入生词本');
    b.setAttribute('aria-pressed', String(has));
    b.title = has ? `${word} 已在生词本里（再点一下移除）` : `把 ${word} 加入生词本`;
  };
  b.addEventListener('click', (ev) => {
    ev.stopPropagation();
    if (book.has(word)) book.remove(word);
    else book.add(word, 'dict');
    draw();
  });
  draw();
  return b;
}

addEntryAction((word, where) => bookButton(word, where === 'card'));
