// The pacing machine of the GitHub device flow: pure functions over the
// state the connect block polls by.
import type { DevicePoll, DeviceStart, GithubError, GithubErrorCode, GithubIdentity } from './wire';
import { GITHUB_WEB_HOST } from './hosts';

export const GITHUB_DEVICE_URL = `https://${GITHUB_WEB_HOST}/login/device`;

export const MIN_POLL_INTERVAL_MS = 1000;
export const MAX_POLL_INTERVAL_MS = 30000;

export const NOT_CONFIGURED_SENTENCE = "GitHub sign-in isn't configured in this build";
export const UNVERIFIED_SENTENCE =
  'Offline — showing the last known connection. GitHub could not be reached to confirm it just now.';
export const STORED_SENTENCE =
  'Showing the saved connection — not rechecked since the app opened. Press Verify to confirm it.';
export const FLOW_SENTENCES = {
  waiting: 'Waiting for GitHub…',
  slowDown: 'GitHub asked us to slow down — still waiting.',
  offline: 'Offline — still waiting, backed off until the connection returns.',
  expired: 'The device code expired before the pairing finished. Start again.',
} as const;
/** Beside the code when the automatic open of the device page was refused (GitHub gave the code too late after the click). */
export const DEVICE_PAGE_NOT_OPENED_SENTENCE = 'Your browser did not open by itself: open the page with the link below.';

export interface WaitingState {
  phase: 'waiting';
  flowId: string;
  userCode: string;
  verificationUri: string;
  intervalMs: number;
  expiresAtMs: number;
  note?: string;
}

export type DeviceFlowState =
  | { phase: 'idle' }
  | WaitingState
  | { phase: 'connected'; identity: GithubIdentity }
  | { phase: 'failed'; code: GithubErrorCode; sentence: string };

export const FLOW_IDLE: DeviceFlowState = { phase: 'idle' };

export function clampInterval(ms: number): number {
  if (!Number.isFinite(ms) || ms < MIN_POLL_INTERVAL_MS) return MIN_POLL_INTERVAL_MS;
  return Math.min(ms, MAX_POLL_INTERVAL_MS);
}

export function beginFlow(start: DeviceStart, nowMs: number): WaitingState {
  return {
    phase: 'waiting',
    flowId: start.flowId,
    userCode: start.userCode,
    verificationUri: start.verificationUri,
    intervalMs: clampInterval(start.intervalSeconds * 1000),
    expiresAtMs: nowMs + start.expiresInSeconds * 1000,
  };
}

export function flowExpired(state: DeviceFlowState, nowMs: number): boolean {
  return state.phase === 'waiting' && nowMs >= state.expiresAtMs;
}

export function expireFlow(): DeviceFlowState {
  return { phase: 'failed', code: 'EXPIRED', sentence: FLOW_SENTENCES.expired };
}

function withoutNote(state: WaitingState): WaitingState {
  const { note: _dropped, ...rest } = state;
  return { ...rest };
}

export function applyPoll(state: DeviceFlowState, poll: DevicePoll): DeviceFlowState {
  if (state.phase !== 'waiting') return state;
  switch (poll.state) {
    case 'CONNECTED':
      return { phase: 'connected', identity: poll.identity };
    case 'SLOW_DOWN':
      return {
        ...state,
        intervalMs: clampInterval(Math.max(state.intervalMs, poll.intervalSeconds * 1000)),
        note: FLOW_SENTENCES.slowDown,
      };
    case 'PENDING':
      return withoutNote(state);
  }
}

export function applyPollFailure(state: DeviceFlowState, error: GithubError): DeviceFlowState {
  if (state.phase !== 'waiting') return state;
  if (error.code === 'NETWORK') return { ...state, intervalMs: clampInterval(state.intervalMs * 2), note: FLOW_SENTENCES.offline };
  if (error.code === 'RATE_LIMITED')
    return { ...state, intervalMs: clampInterval(state.intervalMs * 2), note: FLOW_SENTENCES.slowDown };
  return { phase: 'failed', code: error.code, sentence: error.message };
}
