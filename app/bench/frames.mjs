// What the browser benchmarks share: the frame probe they install in the
// page, and the summary of a series of timings.

// Installed in the page: calls back once the frame now being produced has
// been drawn. A user-blocking task runs right after the frame's rendering,
// ahead of timers the page queued meanwhile (work the page defers past that
// frame is not the frame's).
export function frameProbe() {
  window.afterFrame = (done) => {
    if (globalThis.scheduler?.postTask) {
      globalThis.scheduler.postTask(done, { priority: 'user-blocking' });
      return;
    }
    const channel = new MessageChannel();
    channel.port1.onmessage = () => done();
    channel.port2.postMessage(null);
  };
}

export function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  return { median: at(0.5), p95: at(0.95) };
}
