// What a QA run's outcome means, as a pure machine: no timers, no input or
// output, the time of every event is data. A report is offered for import
// only after exit 0 and only when it was modified strictly after the start.
import { QA_ABORT_MS, QA_STALL_MS } from './wire';

export type QaFailureReason = 'preflight' | 'exit' | 'engine' | 'no-report' | 'stale-report' | 'import';

export type QaMachineState =
  | { readonly kind: 'idle' }
  | { readonly kind: 'preflight' }
  | { readonly kind: 'running'; readonly startedAt: number; readonly lastLineAt: number }
  | { readonly kind: 'stalled'; readonly startedAt: number; readonly lastLineAt: number }
  | { readonly kind: 'settling'; readonly startedAt: number }
  | { readonly kind: 'report_ready'; readonly startedAt: number; readonly mtimeMs: number }
  | { readonly kind: 'confirming'; readonly startedAt: number; readonly mtimeMs: number }
  | { readonly kind: 'imported' }
  | { readonly kind: 'failed'; readonly reason: QaFailureReason; readonly detail: string }
  | { readonly kind: 'aborted'; readonly reason: 'user' | 'timeout' };

export type QaMachineEvent =
  | { readonly type: 'beginPreflight' }
  | { readonly type: 'preflightFail'; readonly detail: string }
  | { readonly type: 'start'; readonly at: number }
  | { readonly type: 'line'; readonly at: number }
  | { readonly type: 'exit'; readonly at: number; readonly code: number | null }
  | { readonly type: 'abort'; readonly at: number }
  | { readonly type: 'reportStat'; readonly at: number; readonly mtimeMs: number | null }
  | { readonly type: 'confirm'; readonly at: number }
  | { readonly type: 'importDone'; readonly at: number }
  | { readonly type: 'importFail'; readonly at: number; readonly detail: string }
  | { readonly type: 'tick'; readonly at: number };

export type QaEffect = 'requestAbort' | 'statReport';

export interface QaStep {
  readonly state: QaMachineState;
  readonly effects: readonly QaEffect[];
}

export const initialQaState: QaMachineState = { kind: 'idle' };

export const ENGINE_FAILURE = 'The runner failed before the session could produce an exit code.';
export const NO_REPORT = 'The session exited cleanly but wrote no QA-REPORT.md.';
export const STALE_REPORT = 'QA-REPORT.md predates this run — the session exited cleanly but did not write a new report.';
export const exitFailure = (code: number) => `The QA session exited with code ${code}.`;

const stay = (state: QaMachineState): QaStep => ({ state, effects: [] });
const to = (state: QaMachineState, ...effects: QaEffect[]): QaStep => ({ state, effects });

function whileLive(state: Extract<QaMachineState, { kind: 'running' | 'stalled' }>, event: QaMachineEvent): QaStep {
  switch (event.type) {
    case 'line':
      return to({ kind: 'running', startedAt: state.startedAt, lastLineAt: event.at });
    case 'exit':
      if (event.code === 0) return to({ kind: 'settling', startedAt: state.startedAt }, 'statReport');
      if (event.code === null) return to({ kind: 'failed', reason: 'engine', detail: ENGINE_FAILURE });
      return to({ kind: 'failed', reason: 'exit', detail: exitFailure(event.code) });
    case 'abort':
      return to({ kind: 'aborted', reason: 'user' });
    case 'tick':
      // The ceiling outranks the stall: a silent run past the cap is aborted, never marked quiet.
      if (event.at - state.startedAt >= QA_ABORT_MS) return to({ kind: 'aborted', reason: 'timeout' }, 'requestAbort');
      if (state.kind === 'running' && event.at - state.lastLineAt >= QA_STALL_MS)
        return to({ kind: 'stalled', startedAt: state.startedAt, lastLineAt: state.lastLineAt });
      return stay(state);
    default:
      return stay(state);
  }
}

/** One transition; an event without meaning in the state answers the same state and no effects. */
export function step(state: QaMachineState, event: QaMachineEvent): QaStep {
  switch (state.kind) {
    case 'imported':
    case 'failed':
    case 'aborted':
      return stay(state);
    case 'idle':
      return event.type === 'beginPreflight' ? to({ kind: 'preflight' }) : stay(state);
    case 'preflight':
      if (event.type === 'preflightFail') return to({ kind: 'failed', reason: 'preflight', detail: event.detail });
      if (event.type === 'start') return to({ kind: 'running', startedAt: event.at, lastLineAt: event.at });
      if (event.type === 'abort') return to({ kind: 'idle' });
      return stay(state);
    case 'running':
    case 'stalled':
      return whileLive(state, event);
    case 'settling':
      if (event.type === 'abort') return to({ kind: 'aborted', reason: 'user' });
      if (event.type !== 'reportStat') return stay(state);
      if (event.mtimeMs === null) return to({ kind: 'failed', reason: 'no-report', detail: NO_REPORT });
      // Strict: whole-second file systems make a report stamped at the start itself a real case.
      if (event.mtimeMs <= state.startedAt) return to({ kind: 'failed', reason: 'stale-report', detail: STALE_REPORT });
      return to({ kind: 'report_ready', startedAt: state.startedAt, mtimeMs: event.mtimeMs });
    case 'report_ready':
      if (event.type === 'abort') return to({ kind: 'aborted', reason: 'user' });
      if (event.type === 'confirm') return to({ kind: 'confirming', startedAt: state.startedAt, mtimeMs: state.mtimeMs });
      return stay(state);
    case 'confirming':
      if (event.type === 'importDone') return to({ kind: 'imported' });
      if (event.type === 'importFail') return to({ kind: 'failed', reason: 'import', detail: event.detail });
      return stay(state);
    default:
      return stay(state);
  }
}
