// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  aggregateSessions,
  costOf,
  EMPTY_SESSION_TOTALS,
  HAIKU_PRICING,
  OPUS_PRICING,
  priceForModel,
  type SessionMetricsRowLike,
  type TokenSplit,
} from './sessions';

const row = (patch: Partial<SessionMetricsRowLike>): SessionMetricsRowLike => ({
  session_count: 1,
  prompt_count: 2,
  touchpoint_count: 1,
  claude_seconds: 600,
  human_seconds: 300,
  tokens_input: 0,
  tokens_output: 0,
  tokens_by_model: {},
  window_start: '2026-08-01T09:00:00Z',
  window_end: '2026-08-01T10:00:00Z',
  ...patch,
});

describe('model pricing', () => {
  it.each<[string, string, boolean]>([
    ['claude-opus-5-20260115', 'Opus 5', true],
    ['claude-fable-5', 'Opus 5', true],
    ['Claude-SONNET-5', 'Sonnet 5', true],
    ['claude-haiku-4-5', 'Haiku 4.5', true],
    ['unrecognised-model', 'Sonnet 5', false],
    ['gpt-something', 'Sonnet 5', false],
  ])('%s is priced as %s', (id, label, known) => {
    const { price, known: isKnown } = priceForModel(id);
    expect([price.label, isKnown]).toEqual([label, known]);
  });

  it('prices per million tokens and never answers a non-finite cost', () => {
    expect(costOf({ input: 2_000_000, output: 1_000_000 }, OPUS_PRICING)).toBe(35);
    expect(costOf({ input: Number.POSITIVE_INFINITY, output: 0 }, OPUS_PRICING)).toBe(0);
  });

  it.each<[string, TokenSplit, number]>([
    ['NaN input', { input: Number.NaN, output: 1_000_000 }, 5],
    ['infinite output', { input: 1_000_000, output: Number.NEGATIVE_INFINITY }, 1],
    ['both non-finite', { input: Number.NaN, output: Number.POSITIVE_INFINITY }, 0],
  ])('counts a non-finite count as 0 and still prices the other (%s)', (_name, tokens, usd) => {
    expect(costOf(tokens, HAIKU_PRICING)).toBe(usd);
  });
});

describe('aggregateSessions', () => {
  it('is empty without rows', () => {
    expect(aggregateSessions([])).toEqual(EMPTY_SESSION_TOTALS);
  });

  it('sums rows and models, prices the unknown at Sonnet rates and keeps unattributed tokens', () => {
    const totals = aggregateSessions([
      row({
        tokens_input: 3_000_000,
        tokens_output: 300_000,
        tokens_by_model: { 'claude-opus-5': { input: 1_000_000, output: 100_000 }, 'mystery-1': { input: 1_000_000, output: 0 } },
        window_start: '2026-08-03T00:00:00Z',
        window_end: '2026-08-04T00:00:00Z',
      }),
      row({
        claude_seconds: Number.NaN,
        tokens_input: 1_000_000,
        tokens_output: 100_000,
        tokens_by_model: { 'claude-opus-5': { input: 1_000_000, output: 100_000 } },
        window_start: 'garbled',
        window_end: '2026-08-02T00:00:00Z',
      }),
    ]);
    expect(totals).toMatchObject({
      rowCount: 2,
      sessionCount: 2,
      promptCount: 4,
      claudeSeconds: 600,
      humanSeconds: 600,
      tokensInput: 4_000_000,
      tokensOutput: 400_000,
      hasUnknownModels: true,
      windowStart: '2026-08-03T00:00:00Z',
      windowEnd: '2026-08-04T00:00:00Z',
    });
    expect(totals.costByModel.map((c) => [c.model, c.pricedAs, c.known, c.tokens, c.costUsd])).toEqual([
      ['claude-opus-5', 'Opus 5', true, { input: 2_000_000, output: 200_000 }, 15],
      ['(unattributed)', 'Sonnet 5', false, { input: 1_000_000, output: 200_000 }, 6],
      ['mystery-1', 'Sonnet 5', false, { input: 1_000_000, output: 0 }, 3],
    ]);
    expect(totals.costUsd).toBe(24);
  });

  it('adds no unattributed entry when the models account for every token', () => {
    const totals = aggregateSessions([row({ tokens_input: 10, tokens_output: 5, tokens_by_model: { 'claude-haiku-4-5': { input: 20, output: 5 } } })]);
    expect(totals.costByModel.map((c) => c.model)).toEqual(['claude-haiku-4-5']);
    expect(totals.hasUnknownModels).toBe(false);
  });
});
