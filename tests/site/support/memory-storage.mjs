// The Web Storage interface over a Map, for node's tests of the modules
// that keep things in the page's storage. Like the browser, every change
// is announced to the other windows sharing it (never to the writer) as a
// `storage` event: { key, newValue, storageArea }.
export class MemoryStorage {
  constructor(entries = {}) {
    this.map = new Map(Object.entries(entries));
    this.windows = new Set();
  }

  get length() { return this.map.size; }

  key(i) { return [...this.map.keys()][i] ?? null; }

  getItem(k) { return this.map.has(k) ? this.map.get(k) : null; }

  setItem(k, v) { this.map.set(k, String(v)); this.announce(k, String(v)); }

  removeItem(k) { this.map.delete(k); this.announce(k, null); }

  clear() { this.map.clear(); this.announce(null, null); }

  // A window over this storage, as watchBook() listens on one; `writer`
  // is the window that makes the following changes.
  window() {
    const listeners = [];
    const w = {
      addEventListener: (type, f) => { if (type === 'storage') listeners.push(f); },
      removeEventListener: (type, f) => { const i = listeners.indexOf(f); if (type === 'storage' && i >= 0) listeners.splice(i, 1); },
      fire: (ev) => listeners.forEach((f) => f(ev)),
    };
    this.windows.add(w);
    return w;
  }

  announce(key, newValue) {
    for (const w of this.windows) if (w !== this.writer) w.fire({ key, newValue, storageArea: this });
  }
}

// What storage throws when the browser denies it or it is full.
export const brokenStorage = {
  get length() { throw new Error('SecurityError'); },
  key() { throw new Error('SecurityError'); },
  getItem() { throw new Error('SecurityError'); },
  setItem() { throw new Error('QuotaExceededError'); },
  removeItem() { throw new Error('SecurityError'); },
};
