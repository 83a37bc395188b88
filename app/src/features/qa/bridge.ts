// The page's calls to the five QA commands. Every call checks for the shell
// first, and every rejection comes out as one QaBridgeError.
import { QA_COMMANDS, QA_ERROR_CODES, qaEventName, type QaError, type QaErrorCode, type QaPreflightRow, type QaProcLine, type QaReportWire, type QaStartReceipt, type QaStatusWire } from '@/lib/qa/wire';
import { invoke, isDesktopShell, listen } from '@/lib/shell';
import { isValidRunId } from './runId';

export class QaBridgeError extends Error {
  readonly code: QaErrorCode;
  constructor(error: QaError) {
    super(error.message);
    this.name = 'QaBridgeError';
    this.code = error.code;
  }
}

export const QA_NOT_IN_SHELL: QaError = {
  code: 'STORE_UNREADABLE',
  message:
    'The QA runner needs the desktop app. This is a browser dev session, which cannot spawn a headless Claude at all. Start the desktop app with make run and run QA from there.',
};

const CODES = new Set<string>(QA_ERROR_CODES);

function describe(value: unknown): string {
  if (value instanceof Error) return value.message;
  if (typeof value === 'string') return value;
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

/** The family's own record keeps its code; anything else is a runner that failed before it could say why. */
export function toQaError(value: unknown): QaError {
  if (value instanceof QaBridgeError) return { code: value.code, message: value.message };
  if (value && typeof value === 'object' && CODES.has(String((value as { code?: unknown }).code))) {
    const { code, message } = value as { code: QaErrorCode; message?: unknown };
    return { code, message: typeof message === 'string' ? message : code };
  }
  return { code: 'STORE_UNREADABLE', message: `The QA runner failed before it could say why: ${describe(value)}` };
}

async function call<T>(command: string, args: Record<string, unknown>): Promise<T> {
  if (!isDesktopShell()) throw new QaBridgeError(QA_NOT_IN_SHELL);
  try {
    return await invoke<T>(command, args);
  } catch (e) {
    throw new QaBridgeError(toQaError(e));
  }
}

export function qaPreflight(projectPath: string): Promise<QaPreflightRow[]> {
  return call(QA_COMMANDS.preflight, { projectPath });
}

export function qaStart(projectPath: string, runId: string): Promise<QaStartReceipt> {
  if (!isDesktopShell()) return Promise.reject(new QaBridgeError(QA_NOT_IN_SHELL));
  if (!isValidRunId(runId))
    return Promise.reject(new QaBridgeError({ code: 'INVALID_RUN_ID', message: `Run id ${JSON.stringify(runId)} is not usable.` }));
  return call(QA_COMMANDS.start, { projectPath, runId });
}

export function qaStatus(runId: string): Promise<QaStatusWire> {
  return call(QA_COMMANDS.status, { runId });
}

/** A repeated abort is not an error; the answer is not read. */
export async function qaAbort(runId: string): Promise<void> {
  await call(QA_COMMANDS.abort, { runId });
}

export function qaReadReport(projectPath: string): Promise<QaReportWire> {
  return call(QA_COMMANDS.readReport, { projectPath });
}

/** Null when the run wrote no report; every other refusal is thrown. */
export async function qaReadReportOptional(projectPath: string): Promise<QaReportWire | null> {
  try {
    return await qaReadReport(projectPath);
  } catch (e) {
    if (e instanceof QaBridgeError && e.code === 'REPORT_MISSING') return null;
    throw e;
  }
}

export type QaUnlisten = () => void;

/** Subscribes to a run's lines; the answer may be called twice. Outside the shell it subscribes to nothing. */
export async function listenQaLines(runId: string, onLine: (line: QaProcLine) => void): Promise<QaUnlisten> {
  if (!isDesktopShell()) return () => {};
  let unlisten: (() => void) | null;
  try {
    unlisten = await listen<QaProcLine>(qaEventName(runId), onLine);
  } catch (e) {
    throw new QaBridgeError(toQaError(e));
  }
  return () => {
    unlisten?.();
    unlisten = null;
  };
}
