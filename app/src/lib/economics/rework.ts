// Rework from the archived QA runs: how many rounds it took to reach a passing
// run with no open blocker, and how many distinct blockers were ever found.
import type { InternalTestGrade, QaVerdict } from '@/lib/supabase';

export interface QaFindingLike {
  readonly id?: string;
  readonly severity: string;
  readonly status: string;
}

export interface QaRunInput {
  readonly runNumber: number | null;
  readonly runDate: string | null;
  readonly verdict: QaVerdict;
  readonly findings: readonly QaFindingLike[];
  readonly internalTestGrade: InternalTestGrade | null;
}

export interface QaReportRowLike {
  readonly run_number: number | null;
  readonly run_date: string | null;
  readonly verdict: QaVerdict;
  readonly findings: readonly Readonly<Record<string, unknown>>[];
  readonly internal_test_grade: InternalTestGrade | null;
}

export interface BlockerPoint {
  readonly run: number;
  readonly runDate: string | null;
  readonly verdict: QaVerdict;
  readonly blockersFound: number;
  readonly blockersOpen: number;
  readonly internalTestGrade: InternalTestGrade | null;
}

export interface ReworkSummary {
  readonly runCount: number;
  readonly curve: readonly BlockerPoint[];
  /** The 1-based round of the first passing run with no open blocker. */
  readonly roundsToZeroBlockers: number | null;
  readonly distinctBlockerIds: readonly string[];
  readonly unidentifiedBlockers: number;
  readonly totalBlockersFound: number;
  readonly stillOpen: number;
  readonly latestVerdict: QaVerdict | null;
  /** Run numbers whose verdict was BOUNCED. */
  readonly bounceRuns: readonly number[];
  readonly gradeHistory: readonly { readonly run: number; readonly grade: InternalTestGrade }[];
}

export const EMPTY_REWORK: ReworkSummary = {
  runCount: 0,
  curve: [],
  roundsToZeroBlockers: null,
  distinctBlockerIds: [],
  unidentifiedBlockers: 0,
  totalBlockersFound: 0,
  stillOpen: 0,
  latestVerdict: null,
  bounceRuns: [],
  gradeHistory: [],
};

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

const isBlocker = (f: QaFindingLike): boolean => f.severity.trim().toUpperCase() === 'BLOCKER';
const isOpen = (f: QaFindingLike): boolean => f.status.trim().toLowerCase() === 'open';

export function qaRunFromRow(row: QaReportRowLike): QaRunInput {
  return {
    runNumber: typeof row.run_number === 'number' && Number.isFinite(row.run_number) ? row.run_number : null,
    runDate: row.run_date,
    verdict: row.verdict,
    findings: (row.findings ?? []).map((f) => ({ id: text(f.id), severity: text(f.severity), status: text(f.status) })),
    internalTestGrade: row.internal_test_grade ?? null,
  };
}

/** Ascending run number; runs without one last; ties keep their input order. */
export function orderRuns<Run extends Pick<QaRunInput, 'runNumber'>>(runs: readonly Run[]): Run[] {
  const key = (r: Run) => (r.runNumber === null ? Number.POSITIVE_INFINITY : r.runNumber);
  return [...runs].sort((a, b) => {
    const ka = key(a);
    const kb = key(b);
    return ka === kb ? 0 : ka < kb ? -1 : 1;
  });
}

export function reworkFromRuns(runs: readonly QaRunInput[]): ReworkSummary {
  if (runs.length === 0) return EMPTY_REWORK;
  const ordered = orderRuns(runs);
  const ids: string[] = [];
  let unidentified = 0;
  const curve = ordered.map((r, index): BlockerPoint => {
    const blockers = r.findings.filter(isBlocker);
    for (const f of blockers) {
      const id = (f.id ?? '').trim().toUpperCase();
      if (id === '') unidentified += 1;
      else if (!ids.includes(id)) ids.push(id);
    }
    return {
      run: r.runNumber ?? index + 1,
      runDate: r.runDate,
      verdict: r.verdict,
      blockersFound: blockers.length,
      blockersOpen: blockers.filter(isOpen).length,
      internalTestGrade: r.internalTestGrade,
    };
  });
  const zeroAt = curve.findIndex((p) => p.verdict === 'PASS' && p.blockersOpen === 0);
  const latest = curve[curve.length - 1]!;
  return {
    runCount: curve.length,
    curve,
    roundsToZeroBlockers: zeroAt < 0 ? null : zeroAt + 1,
    distinctBlockerIds: ids,
    unidentifiedBlockers: unidentified,
    totalBlockersFound: ids.length + unidentified,
    stillOpen: latest.blockersOpen,
    latestVerdict: latest.verdict,
    bounceRuns: curve.filter((p) => p.verdict === 'BOUNCED').map((p) => p.run),
    gradeHistory: curve.flatMap((p) => (p.internalTestGrade ? [{ run: p.run, grade: p.internalTestGrade }] : [])),
  };
}

export function reworkFromRows(rows: readonly QaReportRowLike[]): ReworkSummary {
  return reworkFromRuns(rows.map(qaRunFromRow));
}
