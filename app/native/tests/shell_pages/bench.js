// Measures, on the page: the first frame, the bridge's first answer and
// the mean round trip of 1,000 calls. scripts/bench/startup.sh reads the line.
const shell = window.__PLIM_SHELL__;
const now = () => performance.timeOrigin + performance.now();
requestAnimationFrame(async () => {
  const firstFrame = now();
  await shell.invoke('validate_plim_repo', { path: ' ' });
  const firstAnswer = now();
  const calls = 1000;
  const t0 = performance.now();
  for (let i = 0; i < calls; i++) await shell.invoke('validate_plim_repo', { path: ' ' });
  const meanRoundTripMs = (performance.now() - t0) / calls;
  console.log('PLIM-BENCH ' + JSON.stringify({ firstFrame, firstAnswer, meanRoundTripMs }));
  await shell.invoke('test_quit', { code: 0 });
});
