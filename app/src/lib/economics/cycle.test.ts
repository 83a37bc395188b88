// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { bounces, cycleSummary, DAY_MS, deadlineDelta, EMPTY_CYCLE, orderTransitions, stageDwells, type TransitionLike } from './cycle';

const H = 3_600_000;
const T0 = Date.parse('2026-08-01T00:00:00Z');
const at = (hours: number) => new Date(T0 + hours * H).toISOString();
const move = (from: number, to: number, hours: number, note: string | null = null): TransitionLike => ({
  from_stage: from,
  to_stage: to,
  note,
  created_at: at(hours),
  actor_role: 'dev',
});

describe('stage dwells', () => {
  it.each<[string, TransitionLike[], number, { stage: number; ms: number; entries: number }[]]>([
    ['no rows', [], 10, []],
    ['a first move 1 → 2 gives stage 1 no time', [move(1, 2, 0), move(2, 3, 5)], 8, [
      { stage: 2, ms: 5 * H, entries: 1 },
      { stage: 3, ms: 3 * H, entries: 1 },
    ]],
    ['a bounce 4 → 3 and re-advance enters stage 3 twice', [move(0, 1, 0), move(1, 3, 1), move(3, 4, 3), move(4, 3, 4, 'Checkout breaks'), move(3, 4, 6)], 10, [
      { stage: 1, ms: 1 * H, entries: 1 },
      { stage: 3, ms: 4 * H, entries: 2 },
      { stage: 4, ms: 5 * H, entries: 2 },
    ]],
    ['rows out of order are ordered, unparseable ones dropped', [move(2, 3, 4), { ...move(9, 9, 0), created_at: 'soon' }, move(1, 2, 1)], 6, [
      { stage: 2, ms: 3 * H, entries: 1 },
      { stage: 3, ms: 2 * H, entries: 1 },
    ]],
    ['a clock behind the last row gives the open stage 0, not negative', [move(0, 1, 5)], 2, [{ stage: 1, ms: 0, entries: 1 }]],
  ])('%s', (_label, rows, nowHours, expected) => {
    expect(stageDwells(rows, at(nowHours))).toEqual(expected);
  });

  it('keeps the input order of rows at the same instant', () => {
    const a = move(1, 2, 1, 'a');
    const b = move(2, 1, 1, 'b');
    expect(orderTransitions([a, b])).toEqual([a, b]);
    expect(orderTransitions([b, a])).toEqual([b, a]);
  });
});

describe('cycle summary', () => {
  it('is empty without a usable row', () => {
    expect(cycleSummary([{ ...move(0, 1, 0), created_at: 'x' }], at(1))).toEqual(EMPTY_CYCLE);
  });

  it('runs from the first row to the first arrival in stage 7', () => {
    const rows = [move(0, 1, 0), move(1, 6, 10), move(6, 7, 30), move(7, 6, 40, 'Hotfix'), move(6, 7, 41)];
    const c = cycleSummary(rows, at(50));
    expect(c).toMatchObject({
      transitionCount: 5,
      totalMs: 30 * H,
      completed: true,
      completedAt: at(30),
      currentStage: 7,
      currentStageMs: 9 * H,
      bounceCount: 1,
    });
    expect(c.bounces).toEqual([{ from_stage: 7, to_stage: 6, note: 'Hotfix', at: at(40), actorRole: 'dev' }]);
  });

  it('runs to now while unfinished', () => {
    expect(cycleSummary([move(0, 1, 0), move(1, 2, 2)], at(5))).toMatchObject({ totalMs: 5 * H, completed: false, currentStage: 2, currentStageMs: 3 * H });
  });

  it('lists only backward moves as bounces', () => {
    expect(bounces([move(3, 4, 1), move(4, 3, 2, 'Failing'), move(3, 4, 3)]).map((b) => b.note)).toEqual(['Failing']);
  });
});

describe('deadline delta', () => {
  const now = '2026-09-20T12:00:00Z';
  it.each<[string, string | null, string | null, { deltaDays: number; late: boolean; launched: boolean } | null]>([
    ['no deadline', null, null, null],
    ['a deadline that is no date', 'soon', null, null],
    ['an impossible date', '2026-02-30', null, null],
    ['a launch inside the deadline day is on time', '2026-09-10', '2026-09-10T23:59:59.999Z', { deltaDays: 0, late: false, launched: true }],
    ['one minute after the day is a day late', '2026-09-10', '2026-09-11T00:00:59.999Z', { deltaDays: 1, late: true, launched: true }],
    ['a launch days early has margin', '2026-09-10', '2026-09-07T10:00:00Z', { deltaDays: -3, late: false, launched: true }],
    ['unlaunched, judged against now', '2026-09-18', null, { deltaDays: 2, late: true, launched: false }],
    ['an unparseable launch counts as not launched', '2026-09-30', 'never', { deltaDays: -10, late: false, launched: false }],
  ])('%s', (_label, deadline, launchedAt, expected) => {
    const delta = deadlineDelta(deadline, launchedAt, now);
    if (expected === null) expect(delta).toBeNull();
    else expect(delta).toMatchObject(expected);
  });

  it('measures the delta from the last millisecond of the day', () => {
    expect(deadlineDelta('2026-09-10', '2026-09-12T00:00:00Z', now)?.deltaMs).toBe(DAY_MS + 1);
    expect(Object.is(deadlineDelta('2026-09-10', '2026-09-10T08:00:00Z', now)?.deltaDays, -0)).toBe(false);
  });
});
