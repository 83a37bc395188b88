// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { EMPTY_REWORK, orderRuns, qaRunFromRow, reworkFromRows, reworkFromRuns, type QaReportRowLike, type QaRunInput } from './rework';

const run = (runNumber: number | null, verdict: QaRunInput['verdict'], findings: QaRunInput['findings'], grade: QaRunInput['internalTestGrade'] = null): QaRunInput => ({
  runNumber,
  runDate: null,
  verdict,
  findings,
  internalTestGrade: grade,
});
const blocker = (id: string | undefined, status = 'open') => ({ id, severity: 'BLOCKER', status });

describe('rework', () => {
  it('is empty without runs', () => {
    expect(reworkFromRuns([])).toEqual(EMPTY_REWORK);
  });

  it('counts rounds to the first PASS with no open blocker, not a PASS that still has one', () => {
    const r = reworkFromRuns([
      run(1, 'BLOCKED', [blocker('sec-1'), blocker('UX-2')]),
      run(2, 'PASS', [blocker('SEC-1'), blocker('UX-2', 'fixed')]),
      run(3, 'PASS', [blocker(' sec-1 ', 'fixed')]),
    ]);
    expect(r.roundsToZeroBlockers).toBe(3);
    expect(r.curve.map((p) => [p.run, p.blockersFound, p.blockersOpen])).toEqual([[1, 2, 2], [2, 2, 1], [3, 1, 0]]);
    expect(r.distinctBlockerIds).toEqual(['SEC-1', 'UX-2']);
    expect(r).toMatchObject({ stillOpen: 0, latestVerdict: 'PASS', totalBlockersFound: 2 });
  });

  it('never merges blockers without an id, and ignores findings that are not blockers', () => {
    const r = reworkFromRuns([
      run(1, 'BOUNCED', [blocker(undefined), blocker('  '), { id: 'A-1', severity: 'advisory', status: 'open' }], 'HOLLOW'),
      run(2, 'BLOCKED', [blocker(''), { id: 'B-1', severity: ' blocker ', status: ' OPEN ' }], 'REAL'),
    ]);
    expect(r).toMatchObject({ unidentifiedBlockers: 3, distinctBlockerIds: ['B-1'], totalBlockersFound: 4, roundsToZeroBlockers: null, stillOpen: 2 });
    expect(r.bounceRuns).toEqual([1]);
    expect(r.gradeHistory).toEqual([{ run: 1, grade: 'HOLLOW' }, { run: 2, grade: 'REAL' }]);
  });

  it('orders by run number, keeping ties and putting number-less runs last', () => {
    const a = run(2, 'PASS', []);
    const b = run(null, 'BLOCKED', []);
    const c = run(1, 'BLOCKED', []);
    const d = run(2, 'BOUNCED', []);
    expect(orderRuns([a, b, c, d])).toEqual([c, a, d, b]);
    expect(reworkFromRuns([b, c]).curve.map((p) => p.run)).toEqual([1, 2]);
  });

  it('reads loose archived findings, a missing or non-text value becoming empty', () => {
    const row: QaReportRowLike = {
      run_number: 4,
      run_date: '2026-08-20',
      verdict: 'BLOCKED',
      findings: [{ id: 7, severity: 'BLOCKER', status: 'open' }, { severity: null, status: 'open' }, {}],
      internal_test_grade: 'STALE',
    };
    expect(qaRunFromRow(row).findings).toEqual([
      { id: '', severity: 'BLOCKER', status: 'open' },
      { id: '', severity: '', status: 'open' },
      { id: '', severity: '', status: '' },
    ]);
    expect(reworkFromRows([row])).toMatchObject({ unidentifiedBlockers: 1, stillOpen: 1, gradeHistory: [{ run: 4, grade: 'STALE' }] });
  });
});
