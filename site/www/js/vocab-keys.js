// Where the two vocabulary tests keep a test in progress and their last
// result: keys in the site's versioned key space. Earlier versions kept them
// outside it, as qcy.vocab.<test>.<what>; migrateVocabKeys() moves a
// learner's values over, once (the old key goes only when its value is safe
// under the new one, so a full or refusing storage loses nothing and the
// move is tried again on the next visit). Every page that reads these keys
// calls it first.

import { PREFIX, readText, removeKey } from './lib/storage.js';

const TESTS = ['quick', 'slow'];
const KINDS = ['progress', 'last'];

export const VOCAB_KEYS = Object.fromEntries(TESTS.map((test) => [test,
  Object.fromEntries(KINDS.map((what) => [what, `${PREFIX}vocab.${test}.${what}`]))]));

export const oldVocabKey = (test, what) => `qcy.vocab.${test}.${what}`;

// The value of a stored text, or undefined when it does not read as an object.
function parsed(text) {
  try {
    const v = JSON.parse(text);
    return v && typeof v === 'object' ? v : undefined;
  } catch {
    return undefined;
  }
}

// Whether the old key's text should replace what the new key holds. A value
// that reads beats one that does not. When both read: of two last results
// the later; of two tests in progress the old key's, because once moved the
// old key comes back only when an earlier version of the page wrote it
// again, after the new one was written.
function oldWins(what, oldText, newText) {
  if (newText === null || newText === undefined) return true;
  const o = parsed(oldText);
  const n = parsed(newText);
  if (!o) return false;
  if (!n) return true;
  if (what === 'last') return Number.isFinite(o.time) && !(Number.isFinite(n.time) && n.time >= o.time);
  return true;
}

// Moves the old keys' values under the new keys; returns how many it moved
// or settled. Never throws.
export function migrateVocabKeys(storage) {
  if (!storage) return 0;
  let moved = 0;
  for (const test of TESTS) {
    for (const what of KINDS) {
      const oldKey = oldVocabKey(test, what);
      const oldText = readText(storage, oldKey);
      if (oldText === null || oldText === undefined) continue;
      const key = VOCAB_KEYS[test][what];
      if (oldWins(what, oldText, readText(storage, key))) {
        // The text as it was, even one that does not read: what it held is
        // the learner's, and the pages read such a value as absent anyway.
        try {
          storage.setItem(key, oldText);
        } catch {
          continue;
        }
      }
      removeKey(storage, oldKey);
      moved++;
    }
  }
  return moved;
}
