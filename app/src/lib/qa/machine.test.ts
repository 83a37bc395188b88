// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { ENGINE_FAILURE, NO_REPORT, STALE_REPORT, initialQaState, step, type QaMachineEvent, type QaMachineState } from './machine';
import { QA_ABORT_MS, QA_STALL_MS } from './wire';

const T0 = 1_700_000_000_000;
const running: QaMachineState = { kind: 'running', startedAt: T0, lastLineAt: T0 };
const stalled: QaMachineState = { kind: 'stalled', startedAt: T0, lastLineAt: T0 };
const settling: QaMachineState = { kind: 'settling', startedAt: T0 };
const ready: QaMachineState = { kind: 'report_ready', startedAt: T0, mtimeMs: T0 + 5 };

describe('QA run machine', () => {
  const cases: [string, QaMachineState, QaMachineEvent, QaMachineState, string[]][] = [
    ['idle begins the preflight', initialQaState, { type: 'beginPreflight' }, { kind: 'preflight' }, []],
    ['a refused check fails the preflight', { kind: 'preflight' }, { type: 'preflightFail', detail: 'No git.' }, { kind: 'failed', reason: 'preflight', detail: 'No git.' }, []],
    ['the receipt starts the clocks', { kind: 'preflight' }, { type: 'start', at: T0 }, running, []],
    ['abort during the preflight returns to idle', { kind: 'preflight' }, { type: 'abort', at: T0 }, initialQaState, []],
    ['a line during a stall is running again', stalled, { type: 'line', at: T0 + 9 }, { kind: 'running', startedAt: T0, lastLineAt: T0 + 9 }, []],
    ['exit 0 asks for the report', running, { type: 'exit', at: T0 + 1, code: 0 }, settling, ['statReport']],
    ['no exit code is the engine', stalled, { type: 'exit', at: T0 + 1, code: null }, { kind: 'failed', reason: 'engine', detail: ENGINE_FAILURE }, []],
    ['another code is an exit failure', running, { type: 'exit', at: T0 + 1, code: 3 }, { kind: 'failed', reason: 'exit', detail: 'The QA session exited with code 3.' }, []],
    ['abort while running', running, { type: 'abort', at: T0 + 1 }, { kind: 'aborted', reason: 'user' }, []],
    ['ten silent minutes stall', running, { type: 'tick', at: T0 + QA_STALL_MS }, stalled, []],
    ['one millisecond short does not', running, { type: 'tick', at: T0 + QA_STALL_MS - 1 }, running, []],
    ['the ceiling outranks the stall', running, { type: 'tick', at: T0 + QA_ABORT_MS }, { kind: 'aborted', reason: 'timeout' }, ['requestAbort']],
    ['a stalled run meets the ceiling too', stalled, { type: 'tick', at: T0 + QA_ABORT_MS }, { kind: 'aborted', reason: 'timeout' }, ['requestAbort']],
    ['no report', settling, { type: 'reportStat', at: T0, mtimeMs: null }, { kind: 'failed', reason: 'no-report', detail: NO_REPORT }, []],
    ['a report stamped at the start is stale', settling, { type: 'reportStat', at: T0, mtimeMs: T0 }, { kind: 'failed', reason: 'stale-report', detail: STALE_REPORT }, []],
    ['one millisecond later it is ready', settling, { type: 'reportStat', at: T0, mtimeMs: T0 + 1 }, { kind: 'report_ready', startedAt: T0, mtimeMs: T0 + 1 }, []],
    ['abort while settling', settling, { type: 'abort', at: T0 }, { kind: 'aborted', reason: 'user' }, []],
    ['abort with a report ready', ready, { type: 'abort', at: T0 }, { kind: 'aborted', reason: 'user' }, []],
    ['confirm', ready, { type: 'confirm', at: T0 }, { kind: 'confirming', startedAt: T0, mtimeMs: T0 + 5 }, []],
    ['the import lands', { kind: 'confirming', startedAt: T0, mtimeMs: T0 + 5 }, { type: 'importDone', at: T0 }, { kind: 'imported' }, []],
    ['the import is refused', { kind: 'confirming', startedAt: T0, mtimeMs: T0 + 5 }, { type: 'importFail', at: T0, detail: 'No.' }, { kind: 'failed', reason: 'import', detail: 'No.' }, []],
  ];
  it.each(cases)('%s', (_name, from, event, to, effects) => {
    const next = step(from, event);
    expect(next.state).toEqual(to);
    expect(next.effects).toEqual(effects);
  });

  it('never re-enters a stall from a stall, and terminal states absorb everything', () => {
    expect(step(stalled, { type: 'tick', at: T0 + QA_STALL_MS * 3 }).state).toBe(stalled);
    const terminals: QaMachineState[] = [{ kind: 'imported' }, { kind: 'failed', reason: 'exit', detail: 'x' }, { kind: 'aborted', reason: 'user' }];
    for (const s of terminals) {
      // An exit after an abort, a tick after the import: the world races the machine.
      for (const e of [{ type: 'exit', at: T0, code: 0 }, { type: 'tick', at: T0 + QA_ABORT_MS }, { type: 'beginPreflight' }] as QaMachineEvent[])
        expect(step(s, e)).toEqual({ state: s, effects: [] });
    }
  });

  it('answers the same state for an event without meaning', () => {
    expect(step(initialQaState, { type: 'exit', at: T0, code: 0 }).state).toBe(initialQaState);
    expect(step(ready, { type: 'tick', at: T0 + QA_ABORT_MS }).state).toBe(ready);
    expect(step(settling, { type: 'line', at: T0 }).state).toBe(settling);
  });
});
