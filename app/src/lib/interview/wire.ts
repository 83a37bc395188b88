// The contract of the five native interview commands, mirrored exactly:
// names, the event a run's lines arrive under, and the records they answer.
import type { StreamedRunStateWire } from '@/lib/shell/runState';
export const INTERVIEW_COMMANDS = {
  preflight: 'interview_preflight',
  start: 'interview_start',
  send: 'interview_send',
  status: 'interview_status',
  abort: 'interview_abort',
} as const;

export function interviewEventName(runId: string): string {
  return `brief://${runId}`;
}

/** One output line of the session; on stdout each is one JSON object of Claude Code's event stream. */
export interface InterviewProcLine {
  readonly seq: number;
  readonly stream: 'stdout' | 'stderr';
  readonly text: string;
}

export const INTERVIEW_PREFLIGHT_KEYS = ['claude'] as const;
export type InterviewPreflightKey = (typeof INTERVIEW_PREFLIGHT_KEYS)[number];

export interface InterviewPreflightRow {
  readonly key: string;
  readonly ok: boolean;
  readonly detail: string;
}

export const INTERVIEW_ERROR_CODES = [
  'INVALID_RUN_ID',
  'INVALID_BRIEF_ID',
  'INVALID_PROMPT',
  'RUN_ALREADY_LIVE',
  'RUN_ID_TAKEN',
  'RUN_NOT_FOUND',
  'RUN_NOT_LIVE',
  'SEND_FAILED',
  'WORKDIR_FAILED',
  'SPAWN_SETUP_FAILED',
] as const;
export type InterviewErrorCode = (typeof INTERVIEW_ERROR_CODES)[number];

export interface InterviewError {
  readonly code: InterviewErrorCode;
  readonly message: string;
}

export interface InterviewStartReceipt {
  readonly runId: string;
  readonly briefId: string;
  readonly event: string;
  readonly startedAtMs: number;
}

export type InterviewRunStateWire = StreamedRunStateWire;

export interface InterviewStatusWire {
  readonly runId: string;
  readonly briefId: string;
  readonly state: InterviewRunStateWire;
  readonly elapsedSeconds: number;
  readonly startedAtMs: number;
}

/** The whole conversation's ceiling, equal to the native session limit. */
export const INTERVIEW_ABORT_MS = 3_600_000;
/** Silence while the session owes an answer before the stalled banner shows; the session keeps running. */
export const INTERVIEW_STALL_MS = 180_000;

/** The info string of the fenced block that carries the proposed draft. */
export const PROPOSAL_FENCE = 'tolvaran-brief-json';

/** "[section:N]", N from 1 to 10. Global: build a fresh copy before each use. */
export const SECTION_MARKER = /\[section:(10|[1-9])\]/g;
