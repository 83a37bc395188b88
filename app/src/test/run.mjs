// Runs the unit tests (Vitest). The runner gives a worker 60 s to start and
// has no setting for it; on a heavily loaded machine a start can take longer,
// and the files given to that worker never run: no test failed, yet the run
// ends red. Such files, and any other file the run gave no result for, and
// only they, are run once more, and the line before that run names them and
// why. A file that ran, whether it passed or failed, is never run again, and
// the run is red whenever a test failed or anything else went wrong, in
// either run, or a file has no result after both. The last line counts the
// files with a result, or names those without one.
//   node src/test/run.mjs [--maxWorkers=N] [filter...]
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startVitest } from 'vitest/node';

const APP_DIR = fileURLToPath(new URL('../..', import.meta.url));
// The runner's own words when a worker did not start (with the files it held)
// or did not answer at all.
const START_FAILURE = /^\[vitest-pool\]: (Failed to start|Timeout starting) /;
// A file's states before it has a result.
const UNFINISHED = new Set(['queued', 'pending']);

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

/** One run: what it found to run, which files have a result, and what went wrong. */
async function runOnce(filters, options) {
  const vitest = await startVitest('test', filters, { run: true, watch: false, ...options });
  const exitCode = Number(process.exitCode ?? 0);
  process.exitCode = 0;
  if (!vitest) return { exitCode: exitCode || 1, planned: [], ran: new Set(), startFailed: new Set(), otherProblems: true };
  try {
    const planned = [...new Set((await vitest.globTestSpecifications(filters)).map((spec) => spec.moduleId))];
    const modules = vitest.state.getTestModules();
    const ran = new Set(modules.filter((module) => !UNFINISHED.has(module.state())).map((module) => module.moduleId));
    const errors = vitest.state.getUnhandledErrors();
    const startFailures = errors.filter((error) => START_FAILURE.test(String(error?.message ?? '')));
    const startFailed = new Set(
      planned.filter((file) => !ran.has(file) && startFailures.some((error) => String(error.message).includes(file))),
    );
    // A start failure that names no file leaves every file without a result to it.
    if (startFailures.some((error) => !planned.some((file) => String(error.message).includes(file))))
      for (const file of planned) if (!ran.has(file)) startFailed.add(file);
    const otherProblems =
      errors.length > startFailures.length ||
      vitest.state.getCountOfFailedTests() > 0 ||
      modules.some((module) => module.state() === 'failed');
    return { exitCode, planned, ran, startFailed, otherProblems };
  } finally {
    await vitest.close();
  }
}

const relative = (file) => path.relative(APP_DIR, file);
const countOf = (files) => (files.length === 1 ? '1 test file' : `${files.length} test files`);

async function main() {
  const { options, filters } = parseArgs(process.argv.slice(2));
  const first = await runOnce(filters, options);
  const notRun = first.planned.filter((file) => !first.ran.has(file));
  if (notRun.length === 0) {
    console.log(`\nVitest: all ${countOf(first.planned)} of the run have a result.`);
    return first.exitCode !== 0 || first.otherProblems ? 1 : 0;
  }

  const unstarted = notRun.filter((file) => first.startFailed.has(file)).map(relative);
  const unfinished = notRun.filter((file) => !first.startFailed.has(file)).map(relative);
  const them = (files) => (files.length === 1 ? 'it' : 'them');
  if (unstarted.length > 0)
    console.log(`\nVitest could not start a worker in time for ${countOf(unstarted)}, which never ran; running only ${them(unstarted)} once more: ${unstarted.join(', ')}`);
  if (unfinished.length > 0)
    console.log(`\nVitest gave no result for ${countOf(unfinished)}, whose run never ended; running only ${them(unfinished)} once more: ${unfinished.join(', ')}`);
  const names = [...unstarted, ...unfinished];
  const again = await runOnce([], { ...options, include: names, maxWorkers: Math.min(options.maxWorkers ?? names.length, names.length) });
  if (again.startFailed.size > 0) console.log(`Vitest could not start a worker in time again: the run is red.`);
  const ranAgain = new Set([...again.ran].map(relative));
  const noResult = names.filter((name) => !ranAgain.has(name));
  if (first.otherProblems) console.log('Tests of the first run failed, so the run is red whatever the second run says.');
  if (noResult.length > 0)
    console.log(`Vitest: ${countOf(noResult)} of ${first.planned.length} never ran, so the run is red: ${noResult.join(', ')}`);
  else console.log(`Vitest: all ${countOf(first.planned)} of the run have a result, ${names.length} from the second run.`);
  return first.otherProblems || again.exitCode !== 0 || again.otherProblems || noResult.length > 0 ? 1 : 0;
}

main().then(
  (code) => process.exit(code),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
