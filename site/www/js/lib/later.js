// Work a page can do once its first view is on screen: runs `work` once,
// after the next frame has been painted, in the idle time that follows, so
// it never holds back the page's first drawing. A page that is not shown
// paints no frame; there, and on a page too busy to be idle, `limit` ms
// run it all the same. What the learner's first action needs must not
// wait for this: such work is also done on demand when needed sooner.
export function afterFirstPaint(work, limit = 500) {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    work();
  };
  setTimeout(run, limit);
  const idle = () => {
    if (typeof requestIdleCallback === 'function') requestIdleCallback(run, { timeout: limit });
    else run();
  };
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => setTimeout(idle, 0));
  else setTimeout(idle, 0);
}
