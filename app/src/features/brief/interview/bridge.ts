// The page's calls to the five interview commands. Every call checks for the
// shell first, and every rejection comes out as one InterviewBridgeError.
import {
  INTERVIEW_COMMANDS,
  INTERVIEW_ERROR_CODES,
  interviewEventName,
  type InterviewError,
  type InterviewErrorCode,
  type InterviewPreflightRow,
  type InterviewProcLine,
  type InterviewStartReceipt,
  type InterviewStatusWire,
} from '@/lib/interview/wire';
import { describeRejection, isValidRunId, makeRunId } from '@/lib/runs';
import { invoke, isDesktopShell, listen } from '@/lib/shell';

export { RUN_ID_RE, isValidRunId } from '@/lib/runs';

export class InterviewBridgeError extends Error {
  readonly code: InterviewErrorCode;
  constructor(error: InterviewError) {
    super(error.message);
    this.name = 'InterviewBridgeError';
    this.code = error.code;
  }
}

export const INTERVIEW_NOT_IN_SHELL: InterviewError = {
  code: 'SPAWN_SETUP_FAILED',
  message: 'Drafting with Claude needs the desktop app — a browser session cannot start a session on your machine at all.',
};

const CODES = new Set<string>(INTERVIEW_ERROR_CODES);

/** The family's own record keeps its code; anything else failed before it could say why. */
export function toInterviewError(value: unknown): InterviewError {
  if (value instanceof InterviewBridgeError) return { code: value.code, message: value.message };
  if (value && typeof value === 'object' && CODES.has(String((value as { code?: unknown }).code))) {
    const { code, message } = value as { code: InterviewErrorCode; message?: unknown };
    return { code, message: typeof message === 'string' ? message : code };
  }
  return { code: 'SPAWN_SETUP_FAILED', message: `The interview failed before it could say why: ${describeRejection(value)}` };
}

/** "iv-", the epoch milliseconds in base 36, "-", and a 12-character random tail. */
export function newInterviewRunId(now: number = Date.now()): string {
  return makeRunId('iv', now);
}

async function call<T>(command: string, args: Record<string, unknown>): Promise<T> {
  if (!isDesktopShell()) throw new InterviewBridgeError(INTERVIEW_NOT_IN_SHELL);
  try {
    return await invoke<T>(command, args);
  } catch (e) {
    throw new InterviewBridgeError(toInterviewError(e));
  }
}

export function interviewPreflight(): Promise<InterviewPreflightRow[]> {
  return call(INTERVIEW_COMMANDS.preflight, {});
}

export function interviewStart(briefId: string, runId: string, kickoff: string): Promise<InterviewStartReceipt> {
  if (!isDesktopShell()) return Promise.reject(new InterviewBridgeError(INTERVIEW_NOT_IN_SHELL));
  if (!isValidRunId(runId))
    return Promise.reject(
      new InterviewBridgeError({ code: 'INVALID_RUN_ID', message: `Run id ${JSON.stringify(runId)} is not usable.` }),
    );
  return call(INTERVIEW_COMMANDS.start, { briefId, runId, kickoff });
}

export function interviewSend(runId: string, text: string): Promise<InterviewStatusWire> {
  return call(INTERVIEW_COMMANDS.send, { runId, text });
}

export function interviewStatus(runId: string): Promise<InterviewStatusWire> {
  return call(INTERVIEW_COMMANDS.status, { runId });
}

/** Aborting an ended interview is harmless. */
export function interviewAbort(runId: string): Promise<InterviewStatusWire> {
  return call(INTERVIEW_COMMANDS.abort, { runId });
}

/** Subscribes to a run's lines; the answer may be called more than once. Outside the shell it subscribes to nothing. */
export async function listenInterviewLines(runId: string, onLine: (line: InterviewProcLine) => void): Promise<() => void> {
  if (!isDesktopShell()) return () => {};
  let unlisten: (() => void) | null;
  try {
    unlisten = await listen<InterviewProcLine>(interviewEventName(runId), onLine);
  } catch (e) {
    throw new InterviewBridgeError(toInterviewError(e));
  }
  return () => {
    unlisten?.();
    unlisten = null;
  };
}
