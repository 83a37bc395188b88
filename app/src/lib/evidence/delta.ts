// The run-to-run delta of QA findings, by their stable ids.
import { formatCount } from '@/lib/format';
import { hasAnyRuleWord } from './words';

export interface DeltaFinding {
  readonly id: string;
  readonly severity: string;
  readonly title: string;
  readonly status: string;
  readonly dimension: string | null;
}

export interface DeltaInput {
  readonly runNumber: number | null;
  readonly findings: readonly unknown[] | null | undefined;
}

export interface RunDelta {
  readonly currentRun: number | null;
  readonly previousRun: number | null;
  readonly firstRun: boolean;
  readonly resolved: readonly DeltaFinding[];
  readonly introduced: readonly DeltaFinding[];
  readonly unchanged: readonly DeltaFinding[];
  readonly reopened: readonly DeltaFinding[];
  readonly dropped: readonly DeltaFinding[];
  readonly blockersBefore: number;
  readonly blockersAfter: number;
  readonly blockersDelta: number;
  readonly unreadable: number;
}

function firstText(entry: Record<string, unknown>, keys: readonly string[]): string | null {
  for (const k of keys) {
    const v = entry[k];
    if (typeof v === 'string' && v.trim() !== '') return v.trim();
    if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  }
  return null;
}

export function readFinding(entry: unknown): DeltaFinding | null {
  if (entry == null || typeof entry !== 'object' || Array.isArray(entry)) return null;
  const e = entry as Record<string, unknown>;
  const id = firstText(e, ['id', 'ID', 'finding_id', 'ref']);
  if (id == null) return null;
  return {
    id: id.toUpperCase(),
    severity: (firstText(e, ['severity', 'severity_raw', 'sev']) ?? '').toUpperCase(),
    title: firstText(e, ['title', 'summary', 'what']) ?? '',
    status: (firstText(e, ['status', 'state']) ?? 'open').toLowerCase(),
    dimension: firstText(e, ['dimension', 'area', 'category']),
  };
}

export function readFindings(entries: readonly unknown[] | null | undefined): {
  findings: DeltaFinding[];
  unreadable: number;
} {
  const findings: DeltaFinding[] = [];
  let unreadable = 0;
  const seen = new Set<string>();
  for (const entry of entries ?? []) {
    const f = readFinding(entry);
    if (f == null) unreadable += 1;
    else if (!seen.has(f.id)) {
      seen.add(f.id);
      findings.push(f);
    }
  }
  return { findings, unreadable };
}

const CLOSED_WORDS = ['withdraw', 'false', 'accept', 'fix', 'clos', 'resolv'];

export function isOpen(status: string): boolean {
  return !hasAnyRuleWord(status, CLOSED_WORDS);
}

export function isBlocker(severity: string): boolean {
  const s = severity.toUpperCase();
  return s.includes('BLOCKER') || s.includes('CRITICAL');
}

export function openBlockers(findings: readonly DeltaFinding[]): DeltaFinding[] {
  return findings.filter((f) => isBlocker(f.severity) && isOpen(f.status));
}

export function computeDelta(current: DeltaInput, previous: DeltaInput | null): RunDelta {
  const now = readFindings(current.findings);
  const before = previous ? readFindings(previous.findings) : { findings: [], unreadable: 0 };
  const prevById = new Map(before.findings.map((f) => [f.id, f]));
  const nowIds = new Set(now.findings.map((f) => f.id));
  const resolved: DeltaFinding[] = [];
  const introduced: DeltaFinding[] = [];
  const unchanged: DeltaFinding[] = [];
  const reopened: DeltaFinding[] = [];
  for (const f of now.findings) {
    const p = prevById.get(f.id);
    if (!p) introduced.push(f);
    else if (isOpen(p.status) && !isOpen(f.status)) resolved.push(f);
    else if (!isOpen(p.status) && isOpen(f.status)) reopened.push(f);
    else unchanged.push(f);
  }
  const dropped = before.findings.filter((f) => !nowIds.has(f.id) && isOpen(f.status));
  const blockersBefore = openBlockers(before.findings).length;
  const blockersAfter = openBlockers(now.findings).length;
  return {
    currentRun: current.runNumber,
    previousRun: previous ? previous.runNumber : null,
    firstRun: previous == null,
    resolved,
    introduced,
    unchanged,
    reopened,
    dropped,
    blockersBefore,
    blockersAfter,
    blockersDelta: blockersAfter - blockersBefore,
    unreadable: now.unreadable + before.unreadable,
  };
}

export function isQuietDelta(d: RunDelta): boolean {
  return d.resolved.length + d.introduced.length + d.reopened.length + d.dropped.length === 0;
}

export function describeDelta(d: RunDelta): string {
  if (d.firstRun) return 'First run — no delta.';
  const parts = (
    [
      [d.reopened, 'reopened'],
      [d.introduced, 'new'],
      [d.resolved, 'resolved'],
      [d.dropped, 'dropped'],
      [d.unchanged, 'unchanged'],
    ] as const
  )
    .filter(([list]) => list.length > 0)
    .map(([list, word]) => `${formatCount(list.length)} ${word}`);
  return `${parts.length > 0 ? parts.join(' · ') : 'No change'} vs run ${d.previousRun ?? '?'}`;
}
