// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { EMPTY_BRIEF_HEALTH } from './briefHealth';
import { EMPTY_CYCLE } from './cycle';
import { EMPTY_REWORK } from './rework';
import { EMPTY_ROLLUP, EMPTY_STAT, rollupWorkspace, stat, type ProjectEconomics } from './rollup';
import { EMPTY_SESSION_TOTALS } from './sessions';

describe('stat', () => {
  it.each<[number[], Partial<ReturnType<typeof stat>>]>([
    [[], EMPTY_STAT],
    [[Number.NaN, Number.POSITIVE_INFINITY], EMPTY_STAT],
    [[5], { count: 1, mean: 5, median: 5, min: 5, max: 5 }],
    [[4, 1, 3, Number.NaN], { count: 3, mean: 8 / 3, median: 3, min: 1, max: 4 }],
    [[10, 1, 3, 2], { count: 4, mean: 4, median: 2.5, min: 1, max: 10 }],
  ])('%j', (values, expected) => {
    expect(stat(values)).toMatchObject(expected);
  });
});

describe('rollupWorkspace', () => {
  const project = (patch: Partial<ProjectEconomics> & { projectId: string }): ProjectEconomics => ({
    cycle: EMPTY_CYCLE,
    rework: EMPTY_REWORK,
    briefHealth: null,
    sessions: EMPTY_SESSION_TOTALS,
    ...patch,
  });

  it('is empty without projects', () => {
    expect(rollupWorkspace([])).toEqual(EMPTY_ROLLUP);
  });

  it('feeds each statistic only from the projects that qualify, and sums totals over all', () => {
    const r = rollupWorkspace([
      project({
        projectId: 'a',
        cycle: { ...EMPTY_CYCLE, completed: true, totalMs: 100, bounceCount: 2 },
        rework: { ...EMPTY_REWORK, roundsToZeroBlockers: 3 },
        briefHealth: { ...EMPTY_BRIEF_HEALTH, versionCount: 2, amendmentCount: 1 },
        sessions: { ...EMPTY_SESSION_TOTALS, rowCount: 1, costUsd: 10, claudeSeconds: 3600, humanSeconds: 60, tokensInput: 5, tokensOutput: 1 },
      }),
      project({
        projectId: 'b',
        cycle: { ...EMPTY_CYCLE, completed: false, totalMs: 999 },
        sessions: { ...EMPTY_SESSION_TOTALS, rowCount: 2, costUsd: 4, claudeSeconds: 1800, hasUnknownModels: true, tokensInput: 7 },
      }),
      project({ projectId: 'c' }),
    ]);
    expect(r).toMatchObject({
      projectCount: 3,
      cycleMs: { count: 1, median: 100 },
      qaRounds: { count: 1, median: 3 },
      bounces: { count: 3, median: 0, max: 2 },
      amendments: { count: 1, median: 1 },
      costUsd: { count: 2, mean: 7 },
      claudeSeconds: { count: 2, mean: 2700 },
      totalCostUsd: 14,
      totalClaudeSeconds: 5400,
      totalHumanSeconds: 60,
      totalTokensInput: 12,
      totalTokensOutput: 1,
      hasUnknownModels: true,
    });
  });
});
