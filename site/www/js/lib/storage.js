// The one way pages keep things in the browser's storage. Every key of the
// site starts with PREFIX, so the site's data can be told from anything
// else kept for the same address, and a later layout can live beside this
// one (qcy.v2.…) while it is migrated. Reading never throws: storage that
// is missing, refused, corrupt or written by something else reads as
// `fallback`, and only that one key is affected.

export const PREFIX = 'qcy.v1.';

// The page's localStorage, or null where the browser refuses it.
export function pageStorage() {
  try {
    return globalThis.localStorage || null;
  } catch {
    return null;
  }
}

export function readText(storage, key) {
  try {
    return storage ? storage.getItem(key) : null;
  } catch {
    return null;
  }
}

export function readJSON(storage, key, fallback = null) {
  const text = readText(storage, key);
  if (text === null || text === undefined) return fallback;
  try {
    return JSON.parse(text);
  } catch {
    return fallback;
  }
}

// False when storage refused (full, disabled): the page goes on unsaved.
export function writeJSON(storage, key, value) {
  try {
    storage.setItem(key, JSON.stringify(value));
    return true;
  } catch {
    return false;
  }
}

export function removeKey(storage, key) {
  try {
    if (storage) storage.removeItem(key);
  } catch {
    /* nothing kept */
  }
}
