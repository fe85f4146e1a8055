// The one seeded generator of the site, so a deal or a test in progress can
// be repeated from its seed and node's tests are repeatable. makeRandom(seed)
// is a function giving numbers in [0, 1); .int(n) gives 0 … n-1 and
// .shuffle(list) shuffles a list in place.
export function makeRandom(seed) {
  let s = seed >>> 0;
  const next = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  next.int = (n) => Math.floor(next() * n);
  next.shuffle = (list) => {
    for (let i = list.length - 1; i > 0; --i) {
      const j = next.int(i + 1);
      [list[i], list[j]] = [list[j], list[i]];
    }
    return list;
  };
  return next;
}

export function randomSeed() {
  return Math.floor(Math.random() * 4294967296) >>> 0;
}
