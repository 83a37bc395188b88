// Run by the test executable at document start of the real first screen
// (PLIM_TEST_PROBE): marks the frame that paints the sign-in heading, signs
// in as the demo owner, marks the frame that paints the signed-in frame, and
// prints both for scripts/bench/startup.sh.
(() => {
  const now = () => performance.timeOrigin + performance.now();
  const marks = {};
  // A frame callback that sees the element runs before the frame that paints it.
  const when = (test, name, then) => {
    const tick = () => {
      if (test()) {
        marks[name] = now();
        then();
      } else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  };
  const type = (input, value) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const field = (label) => [...document.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith(label))?.control;
  const signIn = () => {
    type(field('Email'), 'maya@tolvaran.example');
    type(field('Password'), 'bench');
    [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Sign in').click();
    marks.submitted = now();
    when(() => document.querySelector('nav[aria-label="Main"]') !== null, 'signedIn', () => {
      console.log('PLIM-BENCH ' + JSON.stringify(marks));
      window.__PLIM_SHELL__.invoke('test_quit', { code: 0 });
    });
  };
  when(() => document.querySelector('h1[aria-label="Tolvaran Plim"]') !== null && field('Email') && field('Password'), 'signInHeading', signIn);
})();
