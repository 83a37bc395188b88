// Timing for the few tests that check how work grows with its input. The
// machine is shared, so a single run says little: the fastest of a few is
// the figure least disturbed by whatever else is running.

/** The fastest of `runs` calls of `work`, in milliseconds. */
export function fastestMs(work: () => unknown, runs = 3): number {
  let best = Infinity;
  for (let r = 0; r < runs; r += 1) {
    const t0 = performance.now();
    work();
    best = Math.min(best, performance.now() - t0);
  }
  return best;
}
