// Run at document start by the benchmark executable (PLIM_TEST_PROBE) on the
// real front end. The demo build opens signed in as the seeded owner, so its
// first screen is the signed-in frame: the probe marks the frame that paints
// the rail, signs out, marks the frame that paints the sign-in heading, signs
// in with the prefilled owner, marks the frame that paints the rail again,
// and prints the marks for scripts/bench/startup.sh.
(() => {
  const now = () => performance.timeOrigin + performance.now();
  const marks = {};
  // A frame callback that finds the element runs just before the frame that paints it.
  const when = (find, name, then) => {
    const tick = () => {
      const found = find();
      if (!found) return requestAnimationFrame(tick);
      marks[name] = now();
      then(found);
    };
    requestAnimationFrame(tick);
  };
  const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
  const rail = () => document.querySelector('nav[aria-label="Main"]');
  const signInForm = () => document.querySelector('h1[aria-label="Tolvaran Plim"]') && button('Sign in');
  when(rail, 'firstScreen', () =>
    when(() => button('Sign out'), 'signOut', (signOut) => {
      signOut.click();
      when(signInForm, 'signInScreen', (signIn) => {
        signIn.click();
        when(rail, 'signedIn', () => {
          console.log('PLIM-BENCH ' + JSON.stringify(marks));
          window.__PLIM_SHELL__.invoke('test_quit', { code: 0 });
        });
      });
    }),
  );
})();
