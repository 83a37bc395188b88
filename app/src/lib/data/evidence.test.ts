// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { DEMO_IDS as ID, createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import { INTERNAL_TEST_FLOOR_KEYS } from '@/lib/gates';
import { DataRefusal } from './errors';
import {
  acceptHandoff,
  importInternalTest,
  importQaReport,
  importReleaseHandoff,
  isLegalHandoffMove,
  latestQaReport,
  nextRunNumber,
  submitHandoff,
} from './evidence';

const client = createDemoClient();
const FRESH = 'p-evidence';

beforeEach(() => {
  resetDemoStore();
  const s = demoState();
  s.projects.push({ ...s.projects[0]!, id: FRESH, slug: FRESH });
});

async function refusal(p: Promise<unknown>): Promise<string> {
  try {
    await p;
  } catch (e) {
    if (e instanceof DataRefusal) return `${e.refusal}: ${e.message}`;
    throw e;
  }
  return 'accepted';
}

const proven = INTERNAL_TEST_FLOOR_KEYS.map((key) => ({ key, claimed: true, evidence: `${key} ran on 2026-12-01` }));
const longFile = `# Internal test\n\n${'Every item above was run and written down. '.repeat(12)}`;

describe('internal-test import', () => {
  it('grades hollow and real by the gate, and keeps a stated stale', async () => {
    const hollow = await importInternalTest(client, FRESH, { payload: { items: proven, commitSha: '  ' }, rawMarkdown: longFile });
    expect([hollow.run_number, hollow.status, hollow.commit_sha]).toEqual([1, 'hollow', null]);
    const real = await importInternalTest(client, FRESH, { payload: { items: proven, commitSha: 'a1b2c3d' }, rawMarkdown: longFile });
    expect([real.run_number, real.status]).toEqual([2, 'real']);
    const stale = await importInternalTest(client, FRESH, { payload: { items: proven, commitSha: 'a1b2c3d', status: 'stale' }, rawMarkdown: longFile });
    expect(stale.status).toBe('stale');
    // A stated real the gate refuses is stored hollow.
    const claimed = await importInternalTest(client, FRESH, { payload: { items: [], status: 'real' }, rawMarkdown: longFile });
    expect(claimed.status).toBe('hollow');
  });

  it('answers the row already on file for a run number and refuses a blank file', async () => {
    const first = await importInternalTest(client, FRESH, { payload: { items: proven, runNumber: 4 }, rawMarkdown: longFile });
    const again = await importInternalTest(client, FRESH, { payload: { items: [], runNumber: 4 }, rawMarkdown: 'other' });
    expect(again).toBe(first);
    expect(demoState().internalTests.filter((r) => r.project_id === FRESH)).toHaveLength(1);
    expect(await refusal(importInternalTest(client, FRESH, { payload: { items: [] }, rawMarkdown: ' \n' }))).toBe(
      'ASSET_SHAPE: An imported internal test carries the file it came from — `raw_markdown` is never blank.',
    );
  });
});

describe('QA import', () => {
  it('links the latest internal test, or grades MISSING without one', async () => {
    const none = await importQaReport(client, FRESH, { payload: { verdict: 'BLOCKED', blockersOpen: 1 }, rawMarkdown: 'r' });
    expect([none.run_number, none.internal_test_id, none.internal_test_grade]).toEqual([1, null, 'MISSING']);
    const test = await importInternalTest(client, FRESH, { payload: { items: [] }, rawMarkdown: 'x' });
    const linked = await importQaReport(client, FRESH, { payload: { verdict: 'BOUNCED', blockersOpen: 0 }, rawMarkdown: 'r' });
    expect([linked.internal_test_id, linked.internal_test_grade]).toEqual([test.id, 'HOLLOW']);
    const graded = await importQaReport(client, FRESH, {
      payload: { verdict: 'PASS', blockersOpen: 0, internalTestGrade: 'REAL' },
      rawMarkdown: 'r',
    });
    expect(graded.internal_test_grade).toBe('REAL');
    const named = await importQaReport(client, FRESH, { payload: { verdict: 'PASS', blockersOpen: 0, internalTestId: 'x-1' }, rawMarkdown: 'r' });
    expect([named.internal_test_id, named.internal_test_grade]).toEqual(['x-1', null]);
  });

  it('refuses a PASS with blockers and a negative count; a run on file answers unchanged', async () => {
    expect(await refusal(importQaReport(client, FRESH, { payload: { verdict: 'PASS', blockersOpen: 2 }, rawMarkdown: 'r' }))).toBe(
      'PASS_WITH_BLOCKERS: This report says PASS with 2 open blocker(s). A PASS with open blockers is not a PASS — pass_means_zero_blockers refuses the row.',
    );
    expect(await refusal(importQaReport(client, FRESH, { payload: { verdict: 'BLOCKED', blockersOpen: -1 }, rawMarkdown: 'r' }))).toBe(
      'ASSET_SHAPE: A blocker count is never negative.',
    );
    const seeded = await latestQaReport(client, ID.projectRelease);
    const again = await importQaReport(client, ID.projectRelease, { payload: { verdict: 'BLOCKED', blockersOpen: 3, runNumber: 2 }, rawMarkdown: 'r' });
    expect(again).toEqual(seeded);
    expect(nextRunNumber(demoState().qaReports.filter((r) => r.project_id === ID.projectRelease))).toBe(3);
  });

  it('refuses a role outside the insert policy', async () => {
    client.demo.setActingRole('release_manager');
    expect(await refusal(importQaReport(client, FRESH, { payload: { verdict: 'PASS', blockersOpen: 0 }, rawMarkdown: 'r' }))).toMatch(
      /^ROLE: A release_manager may not import a QA report/,
    );
  });
});

describe('release handoffs', () => {
  it('land imported, linked to the latest QA run, and move forward one step at a time', async () => {
    const pack = await importReleaseHandoff(client, ID.projectRelease, { payload: {}, rawMarkdown: '# pack' });
    expect([pack.version, pack.status, pack.qa_report_id]).toEqual([2, 'imported', ID.qaReleaseRun2]);
    expect(await refusal(acceptHandoff(client, pack.id))).toBe(
      'HANDOFF_TRANSITION: RELEASE_HANDOFF_TRANSITION: imported -> accepted is not a legal hand-over move',
    );
    const submitted = await submitHandoff(client, pack.id);
    expect(submitted.status).toBe('submitted');
    expect((await submitHandoff(client, pack.id)).status).toBe('submitted');
    expect((await acceptHandoff(client, pack.id)).status).toBe('accepted');
    expect(await refusal(submitHandoff(client, pack.id))).toBe(
      'HANDOFF_TRANSITION: RELEASE_HANDOFF_TRANSITION: accepted -> submitted is not a legal hand-over move',
    );
    expect(await refusal(submitHandoff(client, 'nope'))).toBe('NOT_FOUND: No release handoff with id nope.');
    expect([isLegalHandoffMove('submitted', 'imported'), isLegalHandoffMove('imported', 'imported')]).toEqual([false, true]);
  });

  it('keep submitting and accepting to their roles', async () => {
    client.demo.setActingRole('release_manager');
    expect(await refusal(submitHandoff(client, ID.handoffRelease))).toMatch(/^ROLE: A release_manager may not submit a handoff pack/);
    client.demo.setActingRole('dev');
    expect(await refusal(acceptHandoff(client, ID.handoffRelease))).toMatch(/^ROLE: A dev may not accept a handoff pack/);
  });
});
