// The state machine that judges one interview. Pure: time arrives on the
// events, and the work a step asks for comes back as effects for the caller.
import type { Verdict } from '@/lib/brief';
import { INTERVIEW_ABORT_MS, INTERVIEW_STALL_MS } from './wire';

export type InterviewFailureReason = 'preflight' | 'engine' | 'session';

interface Live {
  readonly startedAt: number;
  readonly lastLineAt: number;
  /** True while the session owes a turn. */
  readonly waiting: boolean;
}

export type InterviewMachineState =
  | { readonly kind: 'idle' }
  | { readonly kind: 'preflight' }
  | ({ readonly kind: 'running' } & Live)
  | ({ readonly kind: 'stalled' } & Live)
  | { readonly kind: 'proposed'; readonly startedAt: number; readonly verdict: Verdict }
  | { readonly kind: 'applied' }
  | { readonly kind: 'discarded' }
  | { readonly kind: 'stopped'; readonly reason: 'user' | 'timeout' }
  | { readonly kind: 'failed'; readonly reason: InterviewFailureReason; readonly detail: string };

export type InterviewMachineEvent =
  | { readonly type: 'beginPreflight' }
  | { readonly type: 'preflightFail'; readonly detail: string }
  | { readonly type: 'start'; readonly at: number }
  | { readonly type: 'line'; readonly at: number }
  | { readonly type: 'ask'; readonly at: number }
  | { readonly type: 'answered'; readonly at: number }
  | { readonly type: 'proposal'; readonly at: number; readonly verdict: Verdict }
  | { readonly type: 'proposalUnreadable'; readonly at: number; readonly detail: string }
  | { readonly type: 'use'; readonly at: number }
  | { readonly type: 'discard'; readonly at: number }
  | { readonly type: 'stop'; readonly at: number }
  | { readonly type: 'exit'; readonly at: number; readonly code: number | null }
  | { readonly type: 'engineFail'; readonly at: number; readonly detail: string }
  | { readonly type: 'tick'; readonly at: number };

export const INTERVIEW_OUTCOMES = ['draft_applied', 'discarded', 'aborted', 'failed'] as const;
export type InterviewOutcome = (typeof INTERVIEW_OUTCOMES)[number];

export type InterviewEffect = { readonly type: 'requestAbort' } | { readonly type: 'record'; readonly outcome: InterviewOutcome };

export interface InterviewStep {
  readonly state: InterviewMachineState;
  readonly effects: readonly InterviewEffect[];
}

export const initialInterviewState: InterviewMachineState = { kind: 'idle' };

export const TERMINAL_KINDS: readonly InterviewMachineState['kind'][] = ['applied', 'discarded', 'stopped', 'failed'];

export function isTerminal(state: InterviewMachineState): boolean {
  return TERMINAL_KINDS.includes(state.kind);
}

/** Running or stalled: a session is talking and the clocks run. */
export function isLive(state: InterviewMachineState): state is Extract<InterviewMachineState, { kind: 'running' | 'stalled' }> {
  return state.kind === 'running' || state.kind === 'stalled';
}

const ABORT: InterviewEffect = { type: 'requestAbort' };
const record = (outcome: InterviewOutcome): InterviewEffect => ({ type: 'record', outcome });
const same = (state: InterviewMachineState): InterviewStep => ({ state, effects: [] });

/** Total: an event without meaning in the current state changes nothing. */
export function step(state: InterviewMachineState, event: InterviewMachineEvent): InterviewStep {
  switch (state.kind) {
    case 'idle':
      return event.type === 'beginPreflight' ? same({ kind: 'preflight' }) : same(state);
    case 'preflight':
      if (event.type === 'preflightFail') return same({ kind: 'failed', reason: 'preflight', detail: event.detail });
      if (event.type === 'start')
        return same({ kind: 'running', startedAt: event.at, lastLineAt: event.at, waiting: true });
      if (event.type === 'stop') return same({ kind: 'idle' });
      return same(state);
    case 'running':
    case 'stalled':
      return stepLive(state, event);
    case 'proposed':
      switch (event.type) {
        case 'use':
          return { state: { kind: 'applied' }, effects: [ABORT, record('draft_applied')] };
        case 'discard':
          return { state: { kind: 'discarded' }, effects: [ABORT, record('discarded')] };
        case 'stop':
          return { state: { kind: 'stopped', reason: 'user' }, effects: [record('aborted')] };
        case 'engineFail':
          return { state: { kind: 'failed', reason: 'engine', detail: event.detail }, effects: [ABORT, record('failed')] };
        default:
          return same(state);
      }
    default:
      return same(state);
  }
}

function stepLive(state: Extract<InterviewMachineState, { kind: 'running' | 'stalled' }>, event: InterviewMachineEvent): InterviewStep {
  const live = { startedAt: state.startedAt, lastLineAt: state.lastLineAt, waiting: state.waiting };
  switch (event.type) {
    case 'line':
      return same({ kind: 'running', ...live, lastLineAt: event.at });
    case 'ask':
      return same({ kind: 'running', ...live, lastLineAt: event.at, waiting: true });
    case 'answered':
      return same({ kind: 'running', ...live, lastLineAt: event.at, waiting: false });
    case 'proposal':
      return same({ kind: 'proposed', startedAt: state.startedAt, verdict: event.verdict });
    case 'stop':
      return { state: { kind: 'stopped', reason: 'user' }, effects: [record('aborted')] };
    case 'engineFail':
      // The session may still be running: stop it, or it holds the brief until its limit.
      return { state: { kind: 'failed', reason: 'engine', detail: event.detail }, effects: [ABORT, record('failed')] };
    case 'exit':
      if (event.code === 0) return { state: { kind: 'discarded' }, effects: [record('aborted')] };
      if (event.code === null)
        return {
          state: { kind: 'failed', reason: 'engine', detail: 'The interview stopped before it could say why.' },
          effects: [record('failed')],
        };
      return {
        state: { kind: 'failed', reason: 'session', detail: `The interview ended with code ${event.code}.` },
        effects: [record('failed')],
      };
    case 'tick':
      if (event.at - state.startedAt >= INTERVIEW_ABORT_MS)
        return { state: { kind: 'stopped', reason: 'timeout' }, effects: [ABORT, record('aborted')] };
      if (state.kind === 'running' && state.waiting && event.at - state.lastLineAt >= INTERVIEW_STALL_MS)
        return same({ kind: 'stalled', ...live });
      return same(state);
    default:
      return same(state);
  }
}
