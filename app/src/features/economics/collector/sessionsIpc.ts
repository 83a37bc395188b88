// The two native session commands as the collector calls them, and the
// reading of what they reject with.
import { thrownText } from '@/lib/shell/errorText';

export const PICK_SESSIONS_DIR_COMMAND = 'pick_claude_projects_dir';
export const SUMMARIZE_SESSIONS_COMMAND = 'summarize_claude_sessions';
/** The picker was closed without a choice: not a failure, nothing to show. */
export const PICKER_DISMISSED = 'PICKER_DISMISSED';

/** Where this machine keeps a project's bound sessions folder. */
export function sessionsDirKey(projectId: string): string {
  return `claude_sessions_dir:${projectId}`;
}

export interface SessionsIpcError {
  readonly code: string;
  readonly message: string;
}

/** The command's own error record when it sent one; anything else (a shell refusal, a crash) as IPC_FAILED. */
export function toSessionsIpcError(thrown: unknown): SessionsIpcError {
  if (thrown !== null && typeof thrown === 'object' && typeof (thrown as { code?: unknown }).code === 'string') {
    const { code, message } = thrown as { code: string; message?: unknown };
    return { code, message: typeof message === 'string' && message !== '' ? message : code };
  }
  return {
    code: 'IPC_FAILED',
    message: `The sessions folder could not be read, and the failure did not say why: ${thrownText(thrown)}`,
  };
}
