// Wire shapes into machine events. Pure: each takes the current time.
import { step, type QaEffect, type QaMachineEvent, type QaMachineState, type QaStep } from '@/lib/qa/machine';
import type { QaProcLine, QaRunStateWire } from '@/lib/qa/wire';

export { step as stepQa, initialQaState } from '@/lib/qa/machine';

export function lineEvent(_line: QaProcLine, at: number): QaMachineEvent {
  return { type: 'line', at };
}

/**
 * Only an exit ends a run from the poll. An abort is the machine's own event
 * (re-deriving it from the poll would race it), and running says nothing new.
 */
export function statusEvent(state: QaRunStateWire, at: number): QaMachineEvent | null {
  switch (state.kind) {
    case 'exited':
      return { type: 'exit', at, code: state.code };
    case 'failed':
      return { type: 'exit', at, code: null };
    default:
      return null;
  }
}

export function reportStatEvent(mtimeMs: number | null, at: number): QaMachineEvent {
  return { type: 'reportStat', at, mtimeMs };
}

export function foldQa(state: QaMachineState, events: readonly QaMachineEvent[]): QaStep {
  const effects: QaEffect[] = [];
  let now = state;
  for (const event of events) {
    const next = step(now, event);
    now = next.state;
    effects.push(...next.effects);
  }
  return { state: now, effects };
}
