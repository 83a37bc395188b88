// Run at document start by the benchmark executable (PLIM_TEST_PROBE) on the
// real front end. The demo build opens signed in as the seeded owner on the
// board, so its first screen is the signed-in frame with the board's lanes:
// the probe marks the frame that paints the rail and the one that paints the
// carded lanes beside it, signs out, marks the frame that paints the
// sign-in heading, signs in with the prefilled owner, marks the frame that
// paints the rail again, and prints the marks for scripts/bench/startup.sh.
// In the run that saves the static copy (window.__PLIM_PROBE_MODE__ is
// "save") it hands the first screen's DOM, without its scripts, to the
// shell instead; on that copy (/static-copy.html) it marks the first screen
// alone.
(() => {
  const now = () => performance.timeOrigin + performance.now();
  const marks = {};
  const shell = () => window.__PLIM_SHELL__;
  // A frame callback that finds the element runs just before the frame that
  // paints it; `now` looks at once first, for a caller already in such a callback.
  const when = (find, name, then, { now: atOnce = false } = {}) => {
    const tick = () => {
      const found = find();
      if (!found) return requestAnimationFrame(tick);
      marks[name] = now();
      then(found);
    };
    if (atOnce) tick();
    else requestAnimationFrame(tick);
  };
  const report = () => console.log('PLIM-BENCH ' + JSON.stringify(marks));
  const quit = () => shell().invoke('test_quit', { code: 0 });
  const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
  const rail = () => document.querySelector('nav[aria-label="Main"]');
  const firstScreen = () => rail() && document.querySelector('[data-board-lanes] li');
  const signInForm = () => document.querySelector('h1[aria-label="Tolvaran Plim"]') && button('Sign in');
  const savePage = () => {
    const copy = document.documentElement.cloneNode(true);
    for (const node of copy.querySelectorAll('script, link[rel="modulepreload"]')) node.remove();
    return shell().invoke('test_save_page', { html: '<!doctype html>\n' + copy.outerHTML });
  };

  if (location.pathname === '/static-copy.html') {
    when(firstScreen, 'firstScreen', () => {
      report();
      quit();
    });
    return;
  }
  when(rail, 'frame', () =>
    when(
      firstScreen,
      'firstScreen',
      () => {
        if (window.__PLIM_PROBE_MODE__ === 'save') {
          savePage().then((answer) => {
            if (!answer.ok) console.log('PLIM-BENCH-ERROR ' + JSON.stringify(answer.error));
            quit();
          });
          return;
        }
        when(() => button('Sign out'), 'signOut', (signOut) => {
          signOut.click();
          when(signInForm, 'signInScreen', (signIn) => {
            signIn.click();
            when(rail, 'signedIn', () => {
              report();
              quit();
            });
          });
        });
      },
      { now: true },
    ),
  );
})();
