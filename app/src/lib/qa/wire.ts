// The wire shapes of the five native QA commands, mirrored for the page.
// Types and constants only: the calls live in the QA feature's bridge.
import type { StreamedRunStateWire } from '@/lib/shell/runState';

export const QA_COMMANDS = {
  preflight: 'qa_preflight',
  start: 'qa_start',
  status: 'qa_status',
  abort: 'qa_abort',
  readReport: 'qa_read_report',
} as const;

/** The event a run's output lines arrive on. */
export function qaEventName(runId: string): string {
  return `qa://${runId}`;
}

/** One line of the session's output; to the machine it is only a sign of life. */
export interface QaProcLine {
  readonly seq: number;
  readonly stream: 'stdout' | 'stderr';
  readonly text: string;
}

/** In the order the native side answers them. */
export const QA_PREFLIGHT_KEYS = ['path', 'git', 'claude', 'internal_test', 'report_location'] as const;
export type QaPreflightKey = (typeof QA_PREFLIGHT_KEYS)[number];

export interface QaPreflightRow {
  readonly key: QaPreflightKey;
  readonly ok: boolean;
  readonly detail: string;
}

export const QA_ERROR_CODES = [
  'PATH_EMPTY',
  'PATH_NOT_FOUND',
  'PATH_NOT_A_DIRECTORY',
  'NOT_A_GIT_REPO',
  'INSIDE_PLIM_REPO',
  'INVALID_RUN_ID',
  'RUN_ALREADY_LIVE',
  'RUN_ID_TAKEN',
  'RUN_NOT_FOUND',
  'REPORT_MISSING',
  'REPORT_NOT_A_FILE',
  'REPORT_OUTSIDE_ROOT',
  'REPORT_TOO_LARGE',
  'REPORT_UNREADABLE',
  'STORE_UNREADABLE',
  'SPAWN_SETUP_FAILED',
] as const;
export type QaErrorCode = (typeof QA_ERROR_CODES)[number];

export interface QaError {
  readonly code: QaErrorCode;
  readonly message: string;
}

export interface QaStartReceipt {
  readonly runId: string;
  readonly event: string;
  readonly startedAtMs: number;
  /** Present only when a report existed before the run; nothing reads it. */
  readonly preRunReportMtimeMs?: number;
}

export type QaRunStateWire = StreamedRunStateWire;

export interface QaStatusWire {
  readonly runId: string;
  readonly state: QaRunStateWire;
  readonly elapsedSeconds: number;
  readonly startedAtMs: number;
}

export interface QaReportWire {
  readonly contents: string;
  readonly mtimeMs: number;
  readonly bytes: number;
}

/** Ten minutes without a line: the stalled banner; the run goes on. */
export const QA_STALL_MS = 600_000;
/** Ninety minutes from the start: the same ceiling as the native run timeout. */
export const QA_ABORT_MS = 5_400_000;
