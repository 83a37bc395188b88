import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { deadlineDelta, EMPTY_REWORK, EMPTY_STAT, stat, type ReworkSummary } from '@/lib/economics';
import { qaScan, statusScan } from './ProjectEconomicsCard';
import { StatTile } from './RollupHeader';
import { deadlineText } from './TempoPanel';

describe('deadline wording', () => {
  const NOW = '2026-09-20T12:00:00Z';
  it.each<[string, string, string | null, string]>([
    ['a launch inside the deadline day', '2026-09-10', '2026-09-10T18:00:00Z', 'on time'],
    ['a launch a minute after the day', '2026-09-10', '2026-09-11T00:01:00Z', '1d past, at launch'],
    ['an unlaunched project past its day', '2026-09-18', null, '2d past already'],
    ['an unlaunched project with days to go', '2026-09-25', null, '5d of margin'],
  ])('%s', (_label, deadline, launchedAt, text) => {
    expect(deadlineText(deadlineDelta(deadline, launchedAt, NOW)!)).toBe(text);
  });
});

describe('the card QA scan', () => {
  it.each<[string, Partial<ReworkSummary>, string]>([
    ['no runs', {}, 'no QA yet'],
    ['one run, not at zero', { runCount: 1 }, '1 QA run, not at zero'],
    ['three runs, not at zero', { runCount: 3 }, '3 QA runs, not at zero'],
    ['zero in one round', { runCount: 1, roundsToZeroBlockers: 1 }, '1 round to zero'],
    ['zero in two rounds', { runCount: 2, roundsToZeroBlockers: 2 }, '2 rounds to zero'],
  ])('%s', (_label, rework, text) => {
    expect(qaScan({ ...EMPTY_REWORK, ...rework })).toBe(text);
  });
});

describe('the card status', () => {
  it.each<[Parameters<typeof statusScan>[0], string | null]>([
    ['active', null],
    ['on_hold', 'ON HOLD'],
    ['launched', 'LAUNCHED'],
    ['archived', 'ARCHIVED'],
  ])('%s', (status, text) => {
    expect(statusScan(status)).toBe(text);
  });
});

describe('the roll-up tile', () => {
  it('says no project qualifies instead of printing a figure for an empty stat', () => {
    render(<StatTile label="Cycle" of="median" stat={EMPTY_STAT} value="0.0 d" range="0.0 d–0.0 d" />);
    expect(screen.getByText('—')).toBeTruthy();
    expect(screen.getByText('no projects qualify yet')).toBeTruthy();
    expect(screen.queryByText('0.0 d')).toBeNull();
  });

  it.each<[number[], string | undefined, string]>([
    [[3], undefined, 'mean of 1 project'],
    [[3, 4, 9], '3.0 d–9.0 d', 'mean of 3 projects · 3.0 d–9.0 d'],
  ])('names the statistic and the projects that fed it (%j)', (values, range, line) => {
    render(<StatTile label="AI cost / project" of="mean" stat={stat(values)} value="$5.33" range={range} />);
    expect(screen.getByText('$5.33')).toBeTruthy();
    expect(screen.getByText(line)).toBeTruthy();
  });
});
