// A stand-in for the part of Vitest's node API that src/test/run.mjs uses,
// playing a scenario instead of running tests. PLIM_STAND_IN_SCENARIO names
// a JSON file that maps each test file (relative to app/) to what becomes of
// it on each run it is given to, in order: "pass", "fail" (a test in it
// fails), "no-start" (its worker never started, which Vitest reports as an
// unhandled error naming the file) or "no-result" (the run ended with the
// file still pending, and nothing said why). Each run appends the files it was given
// to PLIM_STAND_IN_LOG, one JSON array a line.
import { appendFileSync, existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const APP_DIR = fileURLToPath(new URL('../../..', import.meta.url));

function earlierRuns(log) {
  if (!existsSync(log)) return [];
  return readFileSync(log, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

export async function startVitest(_mode, filters, options = {}) {
  const scenario = JSON.parse(readFileSync(process.env.PLIM_STAND_IN_SCENARIO, 'utf8'));
  const log = process.env.PLIM_STAND_IN_LOG;
  const before = earlierRuns(log);
  const given = options.include ?? Object.keys(scenario).filter((file) => filters.length === 0 || filters.some((f) => file.includes(f)));
  appendFileSync(log, `${JSON.stringify(given)}\n`);

  const modules = [];
  const errors = [];
  let failedTests = 0;
  for (const file of given) {
    const turn = before.filter((files) => files.includes(file)).length;
    const outcome = scenario[file]?.[turn];
    const moduleId = path.join(APP_DIR, file);
    if (outcome === 'pass') modules.push({ moduleId, state: () => 'passed' });
    else if (outcome === 'fail') {
      modules.push({ moduleId, state: () => 'failed' });
      failedTests += 1;
    } else if (outcome === 'no-result') modules.push({ moduleId, state: () => 'pending' });
    else if (outcome === 'no-start') errors.push(new Error(`[vitest-pool]: Failed to start forks worker for test files ${moduleId}.`));
    else throw new Error(`The scenario says nothing of run ${turn + 1} of ${file}.`);
  }
  // As Vitest leaves it after a run with a failure or an unhandled error.
  if (failedTests > 0 || errors.length > 0) process.exitCode = 1;
  return {
    globTestSpecifications: async () => given.map((file) => ({ moduleId: path.join(APP_DIR, file) })),
    state: {
      getTestModules: () => modules,
      getUnhandledErrors: () => errors,
      getCountOfFailedTests: () => failedTests,
    },
    close: async () => {},
  };
}
