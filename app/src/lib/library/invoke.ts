// The one bridge to the native `plimlib` commands. It never throws: every
// answer is a result, and outside the desktop shell nothing is called.
import { invoke, isDesktopShell } from '@/lib/shell';
import {
  PLIM_LIB_NATIVE_ERROR_CODES,
  type PlimLibError,
  type PlimLibResult,
  type RepoIndex,
  type RepoValidation,
} from './types';

export const VALIDATE_PLIM_REPO_COMMAND = 'validate_plim_repo';
export const INDEX_PLIM_REPO_COMMAND = 'index_plim_repo';
export const GRANT_REPO_SCOPE_COMMAND = 'grant_repo_scope';

export const NOT_IN_SHELL_ERROR: PlimLibError = {
  code: 'NOT_IN_SHELL',
  message:
    'The Plim Library reads your tolvaran-plim clone off disk, and a browser dev session has no filesystem access at all. Run the desktop app to read the documents there.',
  missing: [],
};

function isNativeCode(code: unknown): code is PlimLibError['code'] {
  return typeof code === 'string' && (PLIM_LIB_NATIVE_ERROR_CODES as readonly string[]).includes(code);
}

function rejectionText(rejection: unknown): string {
  if (rejection instanceof Error) return rejection.message;
  if (typeof rejection === 'string') return rejection;
  if (rejection && typeof rejection === 'object' && typeof (rejection as { message?: unknown }).message === 'string')
    return (rejection as { message: string }).message;
  try {
    return JSON.stringify(rejection) ?? String(rejection);
  } catch {
    return String(rejection);
  }
}

/** A native refusal as the Library's error; anything unrecognised is `IPC_FAILED`. */
export function toPlimLibError(rejection: unknown): PlimLibError {
  if (rejection && typeof rejection === 'object') {
    const record = rejection as { code?: unknown; message?: unknown; missing?: unknown };
    if (isNativeCode(record.code)) {
      return {
        code: record.code,
        message: typeof record.message === 'string' ? record.message : record.code,
        missing: Array.isArray(record.missing) ? record.missing.filter((m): m is string => typeof m === 'string') : [],
      };
    }
  }
  return {
    code: 'IPC_FAILED',
    message: `The Library could not read the repo, and the failure did not say why: ${rejectionText(rejection)}`,
    missing: [],
  };
}

export async function callPlimLib<T>(command: string, args: Record<string, unknown>): Promise<PlimLibResult<T>> {
  if (!isDesktopShell()) return { ok: false, error: NOT_IN_SHELL_ERROR };
  try {
    return { ok: true, value: await invoke<T>(command, args) };
  } catch (rejection) {
    return { ok: false, error: toPlimLibError(rejection) };
  }
}

/** Checks a folder against the clone's markers; no screen calls it. */
export function validatePlimRepo(path: string): Promise<PlimLibResult<RepoValidation>> {
  return callPlimLib<RepoValidation>(VALIDATE_PLIM_REPO_COMMAND, { path });
}

/** The whole readable corpus of a clone. */
export function indexPlimRepo(path: string): Promise<PlimLibResult<RepoIndex>> {
  return callPlimLib<RepoIndex>(INDEX_PLIM_REPO_COMMAND, { path });
}
