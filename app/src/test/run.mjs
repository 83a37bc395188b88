// Runs the unit tests (Vitest). The runner gives a worker 60 s to start and
// has no setting for it; on a heavily loaded machine a start can take longer,
// and the files given to that worker never run: no test failed, yet the run
// ends red. Such files, and only they, are run once more, and the line before
// that run names them. A file that ran, whether it passed or failed, is never
// run again, and the run is red whenever a test failed or anything else went
// wrong, in either run.
//   node src/test/run.mjs [--maxWorkers=N] [filter...]
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startVitest } from 'vitest/node';

const APP_DIR = fileURLToPath(new URL('../..', import.meta.url));
// The runner's own words when a worker did not start (with the files it held)
// or did not answer at all.
const START_FAILURE = /^\[vitest-pool\]: (Failed to start|Timeout starting) /;

function parseArgs(args) {
  const options = {};
  const filters = [];
  for (const arg of args) {
    const workers = /^--maxWorkers=(\d+)$/.exec(arg);
    if (workers) options.maxWorkers = Number(workers[1]);
    else if (arg.startsWith('-')) throw new Error(`Unknown option ${arg}: this runner takes --maxWorkers=N and file filters.`);
    else filters.push(arg);
  }
  return { options, filters };
}

/** One run: what it found to run, what ran, and what went wrong. */
async function runOnce(filters, options) {
  const vitest = await startVitest('test', filters, { run: true, watch: false, ...options });
  const exitCode = Number(process.exitCode ?? 0);
  process.exitCode = 0;
  if (!vitest) return { exitCode: exitCode || 1, notStarted: [], otherProblems: true };
  try {
    const planned = (await vitest.globTestSpecifications(filters)).map((spec) => spec.moduleId);
    const modules = vitest.state.getTestModules();
    const ran = new Set(modules.map((module) => module.moduleId));
    const errors = vitest.state.getUnhandledErrors();
    const startFailures = errors.filter((error) => START_FAILURE.test(String(error?.message ?? '')));
    const otherProblems =
      errors.length > startFailures.length ||
      vitest.state.getCountOfFailedTests() > 0 ||
      modules.some((module) => module.state() === 'failed');
    const notStarted = startFailures.length > 0 ? [...new Set(planned)].filter((file) => !ran.has(file)) : [];
    return { exitCode, notStarted, otherProblems, startFailures: startFailures.length };
  } finally {
    await vitest.close();
  }
}

async function main() {
  const { options, filters } = parseArgs(process.argv.slice(2));
  const first = await runOnce(filters, options);
  if (first.startFailures === undefined || first.startFailures === 0) return first.exitCode;
  if (first.notStarted.length === 0) return 1;

  const names = first.notStarted.map((file) => path.relative(APP_DIR, file));
  const files = names.length === 1 ? '1 test file' : `${names.length} test files`;
  console.log(`\nVitest could not start a worker in time for ${files}, which never ran; running only ${names.length === 1 ? 'it' : 'them'} once more: ${names.join(', ')}`);
  const again = await runOnce([], { ...options, include: names, maxWorkers: Math.min(options.maxWorkers ?? names.length, names.length) });
  if (again.startFailures) console.log(`Vitest could not start a worker in time again: the run is red.`);
  if (first.otherProblems) console.log('Tests of the first run failed, so the run is red whatever the second run says.');
  return first.otherProblems || again.exitCode !== 0 || again.otherProblems || again.startFailures ? 1 : 0;
}

main().then(
  (code) => process.exit(code),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
