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

// Work a page does after its first view is drawn goes in slices of a few
// ms, each followed by a turn of the event loop: a key, a click or a
// navigation the learner started in the meantime (the next page of a
// quick run through the site) gets in between instead of waiting for the
// whole of it. Once the page is being left for good, what is left is
// dropped: its promises never settle.
export const SLICE_MS = 4;
let left = false;
const leave = typeof AbortController === 'function' ? new AbortController() : null;
// Aborted once the page is left: fetches for such work pass it on.
export const leaveSignal = leave ? leave.signal : null;
export const leaving = () => left;
if (typeof addEventListener === 'function') {
  // A page kept for going back (persisted) is frozen, not left: its work
  // resumes when it is shown again.
  addEventListener('pagehide', (e) => {
    if (e.persisted) return;
    left = true;
    if (leave) leave.abort();
  });
}

// The next turn comes by a message to the page itself, not a timer: the
// browser lets the timers of a page that is not shown (a hidden or
// minimised window) run once a second at most, which would stretch a few
// hundred slices over minutes. Node's tests have no page: a timer there.
let channel = null;
const waiting = [];
export function nextTurn() {
  if (left) return new Promise(() => {});
  if (typeof MessageChannel !== 'function' || typeof document === 'undefined') return new Promise((resolve) => setTimeout(resolve, 0));
  if (!channel) {
    channel = new MessageChannel();
    channel.port1.onmessage = () => { const resume = waiting.shift(); if (resume) resume(); };
  }
  return new Promise((resolve) => {
    waiting.push(resolve);
    channel.port2.postMessage(0);
  });
}

// Calls step(0) … step(count - 1), pausing (`pause()`, the next turn of the
// event loop by default) whenever a slice has run for SLICE_MS.
export async function inSlices(count, step, pause = nextTurn, sliceMs = SLICE_MS) {
  let start = performance.now();
  for (let i = 0; i < count; i++) {
    step(i);
    if (performance.now() - start >= sliceMs && i + 1 < count) {
      await pause();
      start = performance.now();
    }
  }
}
