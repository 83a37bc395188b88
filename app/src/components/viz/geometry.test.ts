// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { barHeight, barScaleMax, funnelBarPct, groupWidth, labelledIndices, labelStep, slotSpacing, sparklineGeometry, wholePct } from './geometry';

describe('bar slots and label thinning', () => {
  it.each<[string, number, number, number]>([
    ['one series', 1, 12, 22],
    ['two series', 2, 26, 36],
    ['three series', 3, 40, 50],
  ])('%s: group and slot spacing', (_name, n, group, spacing) => {
    expect(groupWidth(n)).toBe(group);
    expect(slotSpacing(n)).toBe(spacing);
  });

  it.each<[string, number, number, number[]]>([
    ['a single category labels itself', 1, labelStep(slotSpacing(2)), [0]],
    ['twelve months of two series label the 1st, 4th, 7th and 12th', 12, labelStep(slotSpacing(2)), [0, 3, 6, 11]],
    ['a last index on a stop replaces nothing', 10, 3, [0, 3, 6, 9]],
    ['three months of two series keep only the last', 3, 3, [2]],
    ['twelve months of one series (step 4)', 12, labelStep(slotSpacing(1)), [0, 4, 11]],
    ['step 1 labels everything', 4, 1, [0, 1, 2, 3]],
    ['no categories, no labels', 0, 3, []],
  ])('%s', (_name, count, step, indices) => {
    expect(labelledIndices(count, step)).toEqual(indices);
  });

  it.each<[number, number]>([
    [36, 3],
    [22, 4],
    [84, 1],
    [200, 1],
    [0, 1],
  ])('a slot spacing of %i px labels every %i', (spacing, step) => {
    expect(labelStep(spacing)).toBe(step);
  });
});

describe('bar heights', () => {
  it.each<[string, number[], number]>([
    ['the largest value', [3, 9, 4], 9],
    ['at least 1 when everything is 0', [0, 0], 1],
    ['at least 1 when everything is negative', [-5], 1],
    ['ignores unreadable values', [Number.NaN, 2], 2],
  ])('the scale top is %s', (_name, values, max) => {
    expect(barScaleMax(values)).toBe(max);
  });

  it.each<[string, number, number, number]>([
    ['the maximum fills the height', 10, 10, 88],
    ['half the maximum fills half', 5, 10, 44],
    ['a negative value draws as nothing', -3, 10, 0],
    ['zero draws as nothing', 0, 1, 0],
  ])('%s', (_name, value, max, height) => {
    expect(barHeight(value, max, 88)).toBe(height);
  });
});

describe('sparkline geometry', () => {
  it('spaces points 24 px apart inside 4 px ends and keeps 6 px of margin', () => {
    const g = sparklineGeometry([0, 10, 5]);
    expect(g.width).toBe(56);
    expect(g.points.map((p) => p.x)).toEqual([4, 28, 52]);
    expect(g.points.map((p) => p.y)).toEqual([58, 6, 32]);
    expect(g.path).toBe('M4 58 L28 6 L52 32');
  });

  it.each<[string, number[], { width: number; xs: number[]; ys: number[] }]>([
    ['one point sits in the middle of the smallest box', [7], { width: 32, xs: [16], ys: [6] }],
    ['a flat zero line sits on the bottom margin (a zero span counts as 1)', [0, 0], { width: 32, xs: [4, 28], ys: [58, 58] }],
    ['negative values stretch the scale below zero', [-10, 10], { width: 32, xs: [4, 28], ys: [58, 6] }],
    ['all-negative values keep zero at the top', [-4, -2], { width: 32, xs: [4, 28], ys: [58, 32] }],
    ['twelve points', Array.from({ length: 12 }, () => 1), { width: 272, xs: Array.from({ length: 12 }, (_, i) => 4 + 24 * i), ys: Array.from({ length: 12 }, () => 6) }],
  ])('%s', (_name, values, want) => {
    const g = sparklineGeometry(values);
    expect(g.width).toBe(want.width);
    expect(g.height).toBe(64);
    expect(g.points.map((p) => p.x)).toEqual(want.xs);
    expect(g.points.map((p) => p.y)).toEqual(want.ys);
  });
});

describe('funnel percentages', () => {
  it.each<[string, number, number, number]>([
    ['the largest stage fills the track', 8, 8, 100],
    ['half of the largest', 4, 8, 50],
    ['a lone client among many still shows 4 %', 1, 100, 4],
    ['an empty stage shows no bar', 0, 8, 0],
    ['an empty funnel shows no bar', 0, 0, 0],
  ])('%s', (_name, count, max, pct) => {
    expect(funnelBarPct(count, max)).toBe(pct);
  });

  it.each<[number, number, number | null]>([
    [1, 3, 33],
    [2, 3, 67],
    [5, 4, 125],
    [3, 0, null],
  ])('%i over %i is %s', (count, base, pct) => {
    expect(wholePct(count, base)).toBe(pct);
  });
});
