// How long the front end's tests wait. A wait (findBy…, waitFor) ends as
// soon as its condition holds, so these ceilings cost nothing when things
// work; they only have to exceed the slowest honest case: a first render of
// the whole app with its lazy chunks on a busy two-core machine.
// PLIM_TEST_TIMEOUT_SCALE (a number, default 1) stretches both for a slower one.
const scale = (() => {
  const value = Number(process.env.PLIM_TEST_TIMEOUT_SCALE ?? '');
  return Number.isFinite(value) && value > 0 ? value : 1;
})();

/** The ceiling of one wait for an element or a condition. */
export const WAIT_CEILING_MS = 60_000 * scale;

/** The ceiling of one test, above a wait's so a stuck wait reports what it waited for. */
export const TEST_CEILING_MS = 4 * WAIT_CEILING_MS;

/** The ceiling of a test that is one long piece of work (a whole corpus). */
export const WORK_TEST_CEILING_MS = 10 * WAIT_CEILING_MS;
