// Work a page can do once its first view is on screen: runs `work` after
// the next frame has been painted, in the idle time that follows (or within
// `limit` ms, whichever comes first), so it never holds back the page's
// first drawing. What the learner's first action needs must not wait for
// this: such work is also done on demand when needed sooner.
export function afterFirstPaint(work, limit = 500) {
  const idle = () => {
    if (typeof requestIdleCallback === 'function') requestIdleCallback(() => work(), { timeout: limit });
    else work();
  };
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(idle, 0));
  else setTimeout(idle, 0);
}
