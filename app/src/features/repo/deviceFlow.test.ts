// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  FLOW_SENTENCES,
  applyPoll,
  applyPollFailure,
  beginFlow,
  clampInterval,
  expireFlow,
  flowExpired,
  type DeviceFlowState,
  type WaitingState,
} from './deviceFlow';

const receipt = { flowId: 'gh-1-1', userCode: 'ABCD-1234', verificationUri: 'https://github.com/login/device', intervalSeconds: 5, expiresInSeconds: 900 };
const identity = { login: 'octo', avatarUrl: '', scopes: ['repo'], verified: true };

describe('pacing machine', () => {
  it.each([
    [0, 1000],
    [Number.NaN, 1000],
    [999, 1000],
    [5000, 5000],
    [45000, 30000],
  ])('clamps %d ms to %d', (ms, expected) => {
    expect(clampInterval(ms)).toBe(expected);
  });

  it('begins waiting at the clamped interval with a wall-clock deadline and no note', () => {
    const flow = beginFlow({ ...receipt, intervalSeconds: 45 }, 1000);
    expect(flow).toEqual({ phase: 'waiting', flowId: 'gh-1-1', userCode: 'ABCD-1234', verificationUri: receipt.verificationUri, intervalMs: 30000, expiresAtMs: 901000 });
    expect('note' in flow).toBe(false);
    expect(flowExpired(flow, 900999)).toBe(false);
    expect(flowExpired(flow, 901000)).toBe(true);
    expect(expireFlow()).toEqual({ phase: 'failed', code: 'EXPIRED', sentence: FLOW_SENTENCES.expired });
  });

  it('slows down without ever shrinking the interval', () => {
    const five = beginFlow(receipt, 0);
    const ten = applyPoll(five, { state: 'SLOW_DOWN', intervalSeconds: 10 }) as WaitingState;
    expect(ten.intervalMs).toBe(10000);
    expect(ten.note).toBe(FLOW_SENTENCES.slowDown);
    expect((applyPoll(ten, { state: 'SLOW_DOWN', intervalSeconds: 2 }) as WaitingState).intervalMs).toBe(10000);
  });

  it('backs off on network failures to 30 s, then a PENDING keeps the pace and drops the note', () => {
    let state: DeviceFlowState = beginFlow(receipt, 0);
    const seen: number[] = [];
    for (let i = 0; i < 3; i++) {
      state = applyPollFailure(state, { code: 'NETWORK', message: 'down' });
      seen.push((state as WaitingState).intervalMs);
      expect((state as WaitingState).note).toBe(FLOW_SENTENCES.offline);
    }
    expect(seen).toEqual([10000, 20000, 30000]);
    state = applyPoll(state, { state: 'PENDING' });
    expect((state as WaitingState).intervalMs).toBe(30000);
    expect('note' in state).toBe(false);

    const limited = applyPollFailure(beginFlow(receipt, 0), { code: 'RATE_LIMITED', message: 'slow' }) as WaitingState;
    expect([limited.intervalMs, limited.note]).toEqual([10000, FLOW_SENTENCES.slowDown]);
  });

  it('ends on a connection or any other failure, and the end absorbs later events', () => {
    const waiting = beginFlow(receipt, 0);
    const connected = applyPoll(waiting, { state: 'CONNECTED', identity });
    expect(connected).toEqual({ phase: 'connected', identity });
    const denied = applyPollFailure(waiting, { code: 'DENIED', message: 'The sign-in was cancelled on github.com.' });
    expect(denied).toEqual({ phase: 'failed', code: 'DENIED', sentence: 'The sign-in was cancelled on github.com.' });
    expect(applyPoll(denied, { state: 'PENDING' })).toBe(denied);
    expect(applyPollFailure(connected, { code: 'NETWORK', message: 'x' })).toBe(connected);
    expect(applyPoll({ phase: 'idle' }, { state: 'PENDING' })).toEqual({ phase: 'idle' });
  });
});
