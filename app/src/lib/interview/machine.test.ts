// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  initialInterviewState,
  isTerminal,
  step,
  type InterviewEffect,
  type InterviewMachineEvent,
  type InterviewMachineState,
} from './machine';
import { INTERVIEW_ABORT_MS, INTERVIEW_STALL_MS } from './wire';

const T0 = 1_000_000;
const running = (over: Partial<{ startedAt: number; lastLineAt: number; waiting: boolean }> = {}): InterviewMachineState => ({
  kind: 'running',
  startedAt: T0,
  lastLineAt: T0,
  waiting: true,
  ...over,
});
const stalled = (over: Partial<{ startedAt: number; lastLineAt: number; waiting: boolean }> = {}): InterviewMachineState => ({
  ...(running(over) as object),
  kind: 'stalled',
}) as InterviewMachineState;
const proposed: InterviewMachineState = { kind: 'proposed', startedAt: T0, verdict: 'FAIL' };

const abort: InterviewEffect = { type: 'requestAbort' };
const record = (outcome: 'draft_applied' | 'discarded' | 'aborted' | 'failed'): InterviewEffect => ({ type: 'record', outcome });

interface Case {
  readonly name: string;
  readonly from: InterviewMachineState;
  readonly event: InterviewMachineEvent;
  readonly to: InterviewMachineState;
  readonly effects?: readonly InterviewEffect[];
}

const at = T0 + 5_000;

const CASES: readonly Case[] = [
  { name: 'idle begins the preflight', from: initialInterviewState, event: { type: 'beginPreflight' }, to: { kind: 'preflight' } },
  {
    name: 'a failed preflight fails with its detail',
    from: { kind: 'preflight' },
    event: { type: 'preflightFail', detail: 'No claude.' },
    to: { kind: 'failed', reason: 'preflight', detail: 'No claude.' },
  },
  {
    name: 'start runs, waiting on the kickoff',
    from: { kind: 'preflight' },
    event: { type: 'start', at },
    to: { kind: 'running', startedAt: at, lastLineAt: at, waiting: true },
  },
  { name: 'a stop during the preflight returns to idle, recording nothing', from: { kind: 'preflight' }, event: { type: 'stop', at }, to: { kind: 'idle' } },
  { name: 'a line keeps waiting as it was', from: running({ waiting: false }), event: { type: 'line', at }, to: running({ lastLineAt: at, waiting: false }) },
  { name: 'a line wakes a stalled session', from: stalled(), event: { type: 'line', at }, to: running({ lastLineAt: at }) },
  { name: 'ask waits for the session', from: running({ waiting: false }), event: { type: 'ask', at }, to: running({ lastLineAt: at, waiting: true }) },
  { name: 'ask from stalled runs again', from: stalled(), event: { type: 'ask', at }, to: running({ lastLineAt: at, waiting: true }) },
  { name: 'answered is the user’s turn', from: running(), event: { type: 'answered', at }, to: running({ lastLineAt: at, waiting: false }) },
  { name: 'answered from stalled', from: stalled(), event: { type: 'answered', at }, to: running({ lastLineAt: at, waiting: false }) },
  {
    name: 'a proposal is offered',
    from: running(),
    event: { type: 'proposal', at, verdict: 'PASS' },
    to: { kind: 'proposed', startedAt: T0, verdict: 'PASS' },
  },
  {
    name: 'a proposal while stalled',
    from: stalled(),
    event: { type: 'proposal', at, verdict: 'FAIL' },
    to: { kind: 'proposed', startedAt: T0, verdict: 'FAIL' },
  },
  { name: 'an unreadable proposal changes nothing', from: running(), event: { type: 'proposalUnreadable', at, detail: 'x' }, to: running() },
  { name: 'the user stops', from: running(), event: { type: 'stop', at }, to: { kind: 'stopped', reason: 'user' }, effects: [record('aborted')] },
  { name: 'the user stops a stalled session', from: stalled(), event: { type: 'stop', at }, to: { kind: 'stopped', reason: 'user' }, effects: [record('aborted')] },
  {
    name: 'a failed turn stops the session before recording',
    from: running(),
    event: { type: 'engineFail', at, detail: 'Overloaded.' },
    to: { kind: 'failed', reason: 'engine', detail: 'Overloaded.' },
    effects: [abort, record('failed')],
  },
  {
    name: 'a failed send while stalled stops the session too',
    from: stalled(),
    event: { type: 'engineFail', at, detail: 'Not delivered.' },
    to: { kind: 'failed', reason: 'engine', detail: 'Not delivered.' },
    effects: [abort, record('failed')],
  },
  { name: 'exit 0 before any proposal', from: running(), event: { type: 'exit', at, code: 0 }, to: { kind: 'discarded' }, effects: [record('aborted')] },
  {
    name: 'exit without a code',
    from: stalled(),
    event: { type: 'exit', at, code: null },
    to: { kind: 'failed', reason: 'engine', detail: 'The interview stopped before it could say why.' },
    effects: [record('failed')],
  },
  {
    name: 'exit with another code',
    from: running(),
    event: { type: 'exit', at, code: 3 },
    to: { kind: 'failed', reason: 'session', detail: 'The interview ended with code 3.' },
    effects: [record('failed')],
  },
  {
    name: 'the ceiling stops even a stalled session, aborting first',
    from: stalled(),
    event: { type: 'tick', at: T0 + INTERVIEW_ABORT_MS },
    to: { kind: 'stopped', reason: 'timeout' },
    effects: [abort, record('aborted')],
  },
  {
    name: 'the ceiling comes before the stall test',
    from: running({ lastLineAt: T0 }),
    event: { type: 'tick', at: T0 + INTERVIEW_ABORT_MS },
    to: { kind: 'stopped', reason: 'timeout' },
    effects: [abort, record('aborted')],
  },
  { name: 'silence while waiting stalls at exactly three minutes', from: running(), event: { type: 'tick', at: T0 + INTERVIEW_STALL_MS }, to: stalled() },
  { name: 'a tick just before the stall changes nothing', from: running(), event: { type: 'tick', at: T0 + INTERVIEW_STALL_MS - 1 }, to: running() },
  { name: 'silence on the user’s turn is no stall', from: running({ waiting: false }), event: { type: 'tick', at: T0 + INTERVIEW_STALL_MS * 5 }, to: running({ waiting: false }) },
  { name: 'stalled stays stalled on a tick', from: stalled(), event: { type: 'tick', at: T0 + INTERVIEW_STALL_MS * 2 }, to: stalled() },
  { name: 'use applies, stopping the session first', from: proposed, event: { type: 'use', at }, to: { kind: 'applied' }, effects: [abort, record('draft_applied')] },
  { name: 'discard', from: proposed, event: { type: 'discard', at }, to: { kind: 'discarded' }, effects: [abort, record('discarded')] },
  { name: 'stop while proposed', from: proposed, event: { type: 'stop', at }, to: { kind: 'stopped', reason: 'user' }, effects: [record('aborted')] },
  {
    name: 'a failure while proposed stops the session',
    from: proposed,
    event: { type: 'engineFail', at, detail: 'Gone.' },
    to: { kind: 'failed', reason: 'engine', detail: 'Gone.' },
    effects: [abort, record('failed')],
  },
  { name: 'proposed ignores exit', from: proposed, event: { type: 'exit', at, code: 0 }, to: proposed },
  { name: 'proposed ignores tick', from: proposed, event: { type: 'tick', at: T0 + INTERVIEW_ABORT_MS * 2 }, to: proposed },
  { name: 'proposed ignores line', from: proposed, event: { type: 'line', at }, to: proposed },
  { name: 'a later proposal does not replace the review state', from: proposed, event: { type: 'proposal', at, verdict: 'PASS' }, to: proposed },
  { name: 'idle ignores start', from: initialInterviewState, event: { type: 'start', at }, to: initialInterviewState },
  { name: 'running ignores use', from: running(), event: { type: 'use', at }, to: running() },
];

describe('the interview machine', () => {
  it.each(CASES)('$name', ({ from, event, to, effects = [] }) => {
    expect(step(from, event)).toEqual({ state: to, effects });
  });

  const TERMINAL: readonly InterviewMachineState[] = [
    { kind: 'applied' },
    { kind: 'discarded' },
    { kind: 'stopped', reason: 'user' },
    { kind: 'stopped', reason: 'timeout' },
    { kind: 'failed', reason: 'session', detail: 'x' },
  ];
  const EVERY_EVENT: readonly InterviewMachineEvent[] = [
    { type: 'beginPreflight' },
    { type: 'preflightFail', detail: 'x' },
    { type: 'start', at },
    { type: 'line', at },
    { type: 'ask', at },
    { type: 'answered', at },
    { type: 'proposal', at, verdict: 'PASS' },
    { type: 'proposalUnreadable', at, detail: 'x' },
    { type: 'use', at },
    { type: 'discard', at },
    { type: 'stop', at },
    { type: 'exit', at, code: 0 },
    { type: 'engineFail', at, detail: 'x' },
    { type: 'tick', at: T0 + INTERVIEW_ABORT_MS * 3 },
  ];

  it('terminal states absorb every event, late exits and ticks included', () => {
    for (const state of TERMINAL) {
      expect(isTerminal(state)).toBe(true);
      for (const event of EVERY_EVENT) expect(step(state, event)).toEqual({ state, effects: [] });
    }
  });

  it('is total: no pair throws', () => {
    const states: InterviewMachineState[] = [initialInterviewState, { kind: 'preflight' }, running(), stalled(), proposed, ...TERMINAL];
    for (const state of states) for (const event of EVERY_EVENT) expect(() => step(state, event)).not.toThrow();
  });
});
