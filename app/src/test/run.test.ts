// @vitest-environment node
// The unit-test runner (src/test/run.mjs) against a stand-in for Vitest that
// plays each file's outcome per run: what it runs again, what it says, and
// whether the run ends red.
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';

const RUNNER = fileURLToPath(new URL('./run.mjs', import.meta.url));
const STAND_IN = fileURLToPath(new URL('./vitest-stand-in/register.mjs', import.meta.url));

type Outcome = 'pass' | 'fail' | 'no-start' | 'no-result';

interface Finish {
  code: number | null;
  stdout: string;
  /** The files each run was given, in order. */
  runs: string[][];
}

const folders: string[] = [];
afterEach(() => {
  for (const folder of folders.splice(0)) rmSync(folder, { recursive: true, force: true });
});

function runWith(scenario: Record<string, Outcome[]>): Promise<Finish> {
  const folder = mkdtempSync(path.join(tmpdir(), 'plim-runner-'));
  folders.push(folder);
  const scenarioFile = path.join(folder, 'scenario.json');
  const log = path.join(folder, 'runs.log');
  writeFileSync(scenarioFile, JSON.stringify(scenario));
  writeFileSync(log, '');
  return new Promise((resolve) => {
    execFile(
      process.execPath,
      ['--import', STAND_IN, RUNNER, '--maxWorkers=2'],
      { env: { ...process.env, PLIM_STAND_IN_SCENARIO: scenarioFile, PLIM_STAND_IN_LOG: log } },
      (error, stdout) => {
        const runs = readFileSync(log, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line) as string[]);
        resolve({ code: error ? (typeof error.code === 'number' ? error.code : null) : 0, stdout, runs });
      },
    );
  });
}

const A = 'src/lib/a.test.ts';
const B = 'src/lib/b.test.ts';
const C = 'src/features/c.test.tsx';
const RERUN_B = `Vitest could not start a worker in time for 1 test file, which never ran; running only it once more: ${B}`;
const NO_RESULT_B = `Vitest gave no result for 1 test file, whose run never ended; running only it once more: ${B}`;
const ALL_RAN = 'Vitest: all 2 test files of the run have a result.';
const B_NEVER_RAN = `Vitest: 1 test file of 2 never ran, so the run is red: ${B}`;

interface Case {
  name: string;
  scenario: Record<string, Outcome[]>;
  code: number;
  runs: string[][];
  /** Lines the runner prints. */
  says: string[];
}

const CASES: Case[] = [
  { name: 'every file passing ends green after one run', scenario: { [A]: ['pass'], [B]: ['pass'] }, code: 0, runs: [[A, B]], says: [ALL_RAN] },
  { name: 'a failing test ends red, its file run once', scenario: { [A]: ['fail'], [B]: ['pass'] }, code: 1, runs: [[A, B]], says: [ALL_RAN] },
  {
    name: 'a file whose worker never started runs once more, alone and named',
    scenario: { [A]: ['pass'], [B]: ['no-start', 'pass'] },
    code: 0,
    runs: [[A, B], [B]],
    says: [RERUN_B, 'Vitest: all 2 test files of the run have a result, 1 from the second run.'],
  },
  {
    name: 'a failing test of the first run keeps it red whatever the second run says',
    scenario: { [A]: ['fail'], [B]: ['no-start', 'pass'] },
    code: 1,
    runs: [[A, B], [B]],
    says: [RERUN_B, 'Tests of the first run failed, so the run is red whatever the second run says.'],
  },
  {
    name: 'a test failing in the second run ends red',
    scenario: { [A]: ['pass'], [B]: ['no-start', 'fail'] },
    code: 1,
    runs: [[A, B], [B]],
    says: [RERUN_B],
  },
  {
    name: 'a worker that does not start the second time either ends red',
    scenario: { [A]: ['pass'], [B]: ['no-start', 'no-start'] },
    code: 1,
    runs: [[A, B], [B]],
    says: [RERUN_B, 'Vitest could not start a worker in time again: the run is red.', B_NEVER_RAN],
  },
  {
    name: 'a file the run gave no result for runs once more, alone and named',
    scenario: { [A]: ['pass'], [B]: ['no-result', 'pass'] },
    code: 0,
    runs: [[A, B], [B]],
    says: [NO_RESULT_B, 'Vitest: all 2 test files of the run have a result, 1 from the second run.'],
  },
  {
    name: 'a file with no result the second time either ends red, named',
    scenario: { [A]: ['pass'], [B]: ['no-result', 'no-result'] },
    code: 1,
    runs: [[A, B], [B]],
    says: [NO_RESULT_B, B_NEVER_RAN],
  },
  {
    name: 'several files that never ran are named together on one line',
    scenario: { [A]: ['no-start', 'pass'], [B]: ['pass'], [C]: ['no-start', 'pass'] },
    code: 0,
    runs: [[A, B, C], [A, C]],
    says: [`Vitest could not start a worker in time for 2 test files, which never ran; running only them once more: ${A}, ${C}`],
  },
];

describe('the unit-test runner', () => {
  it.each(CASES)('$name', async ({ scenario, code, runs, says }) => {
    const finish = await runWith(scenario);
    expect({ code: finish.code, runs: finish.runs }).toEqual({ code, runs });
    const lines = finish.stdout.split('\n');
    for (const line of says) expect(lines).toContain(line);
    if (runs.length === 1) expect(finish.stdout).not.toMatch(/once more/);
  });
});
