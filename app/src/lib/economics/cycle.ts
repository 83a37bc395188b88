// Cycle time from the append-only stage history: how long each stage held the
// project, which moves went backwards, and where the launch fell against the
// deadline. "Now" is an argument so that one screen's figures agree.
import { toMs, type Instant } from './instant';

export type { Instant } from './instant';

export const DAY_MS = 86_400_000;
const LAST_STAGE = 7;

export interface TransitionLike {
  readonly from_stage: number;
  readonly to_stage: number;
  readonly note: string | null;
  readonly created_at: string;
  readonly actor_role?: string | null;
}

export interface StageDwell {
  readonly stage: number;
  /** Every visit summed, the open one included. */
  readonly ms: number;
  /** Times the stage was entered. */
  readonly entries: number;
}

export interface Bounce {
  readonly from_stage: number;
  readonly to_stage: number;
  readonly note: string | null;
  readonly at: string;
  readonly actorRole: string | null;
}

export interface CycleSummary {
  readonly transitionCount: number;
  readonly firstAt: string | null;
  readonly lastAt: string | null;
  readonly totalMs: number;
  readonly completed: boolean;
  readonly completedAt: string | null;
  readonly currentStage: number | null;
  readonly currentStageMs: number;
  readonly dwells: readonly StageDwell[];
  readonly bounces: readonly Bounce[];
  readonly bounceCount: number;
}

export const EMPTY_CYCLE: CycleSummary = {
  transitionCount: 0,
  firstAt: null,
  lastAt: null,
  totalMs: 0,
  completed: false,
  completedAt: null,
  currentStage: null,
  currentStageMs: 0,
  dwells: [],
  bounces: [],
  bounceCount: 0,
};

export interface DeadlineDelta {
  /** "YYYY-MM-DD". */
  readonly deadline: string;
  readonly referenceAt: string;
  readonly launched: boolean;
  readonly deltaMs: number;
  /** Whole days, rounded up: any part of a day late is a day. */
  readonly deltaDays: number;
  readonly late: boolean;
}

export function msToDays(ms: number): number {
  return ms / DAY_MS;
}

interface Timed<Row> {
  readonly row: Row;
  readonly at: number;
}

function timed<Row extends TransitionLike>(rows: readonly Row[]): Timed<Row>[] {
  const out: Timed<Row>[] = [];
  for (const row of rows) {
    const at = toMs(row.created_at);
    if (at !== null) out.push({ row, at });
  }
  // Array.prototype.sort is stable: ties keep their input order.
  return out.sort((a, b) => a.at - b.at);
}

/** Rows whose time parses, oldest first. */
export function orderTransitions<Row extends TransitionLike>(rows: readonly Row[]): Row[] {
  return timed(rows).map((t) => t.row);
}

/** The moves that went to a lower stage, in order, each with its note. */
export function bounces(rows: readonly TransitionLike[]): Bounce[] {
  return orderTransitions(rows)
    .filter((r) => r.to_stage < r.from_stage)
    .map((r) => ({ from_stage: r.from_stage, to_stage: r.to_stage, note: r.note, at: r.created_at, actorRole: r.actor_role ?? null }));
}

/** Time in each stage the trail entered, sorted by stage; nothing before the first row. */
export function stageDwells(rows: readonly TransitionLike[], now: Instant): StageDwell[] {
  const ordered = timed(rows);
  const nowMs = toMs(now) ?? Date.now();
  const byStage = new Map<number, { ms: number; entries: number }>();
  ordered.forEach(({ row, at }, index) => {
    const until = ordered[index + 1]?.at ?? nowMs;
    const dwell = byStage.get(row.to_stage) ?? { ms: 0, entries: 0 };
    dwell.ms += Math.max(0, until - at);
    dwell.entries += 1;
    byStage.set(row.to_stage, dwell);
  });
  return [...byStage.entries()].sort(([a], [b]) => a - b).map(([stage, d]) => ({ stage, ms: d.ms, entries: d.entries }));
}

export function cycleSummary(rows: readonly TransitionLike[], now: Instant): CycleSummary {
  const ordered = timed(rows);
  const first = ordered[0];
  const last = ordered.at(-1);
  if (first === undefined || last === undefined) return EMPTY_CYCLE;
  const nowMs = toMs(now) ?? Date.now();
  const launch = ordered.find((t) => t.row.to_stage === LAST_STAGE);
  const found = bounces(rows);
  return {
    transitionCount: ordered.length,
    firstAt: first.row.created_at,
    lastAt: last.row.created_at,
    totalMs: Math.max(0, (launch?.at ?? nowMs) - first.at),
    completed: launch !== undefined,
    completedAt: launch?.row.created_at ?? null,
    currentStage: last.row.to_stage,
    currentStageMs: Math.max(0, nowMs - last.at),
    dwells: stageDwells(rows, nowMs),
    bounces: found,
    bounceCount: found.length,
  };
}

const CALENDAR_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The last millisecond of a real calendar day in UTC, or null. */
function endOfDayMs(day: string): number | null {
  const match = CALENDAR_DATE.exec(day.trim());
  if (!match) return null;
  const [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const start = Date.UTC(y, m - 1, d);
  const check = new Date(start);
  if (check.getUTCFullYear() !== y || check.getUTCMonth() !== m - 1 || check.getUTCDate() !== d) return null;
  return start + DAY_MS - 1;
}

/** The launch (or now) against the deadline day, the whole of which counts as on time. */
export function deadlineDelta(
  deadline: string | null | undefined,
  launchedAt: string | null | undefined,
  now: Instant,
): DeadlineDelta | null {
  if (deadline == null) return null;
  const point = endOfDayMs(deadline);
  if (point === null) return null;
  const launched = toMs(launchedAt);
  const referenceMs = launched ?? toMs(now) ?? Date.now();
  const deltaMs = referenceMs - point;
  return {
    deadline: deadline.trim(),
    referenceAt: new Date(referenceMs).toISOString(),
    launched: launched !== null,
    deltaMs,
    // `+ 0` turns the -0 of a part-day margin into 0.
    deltaDays: Math.ceil(deltaMs / DAY_MS) + 0,
    late: deltaMs > 0,
  };
}
