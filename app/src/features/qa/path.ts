// The folder a project's QA runs in: one string per project in this
// machine's settings, never in the hosted backend.
import { getSettingsStorage } from '@/lib/settings';
import { isDesktopShell, openDialog, rejectionMessage } from '@/lib/shell';

export function qaPathKey(projectId: string): string {
  return `qa_project_path:${projectId}`;
}

export function getBoundPath(projectId: string): Promise<string | null> {
  return getSettingsStorage().get(qaPathKey(projectId));
}

export function setBoundPath(projectId: string, path: string): Promise<void> {
  return getSettingsStorage().set(qaPathKey(projectId), path);
}

export function clearBoundPath(projectId: string): Promise<void> {
  return getSettingsStorage().remove(qaPathKey(projectId));
}

export type FolderPick = { ok: true; path: string } | { ok: false; cancelled: true } | { ok: false; cancelled: false; error: string };

export const FOLDER_PICK_OUTSIDE_SHELL = 'The folder picker is only available in the packaged desktop app.';

export async function pickProjectFolder(): Promise<FolderPick> {
  if (!isDesktopShell()) return { ok: false, cancelled: false, error: FOLDER_PICK_OUTSIDE_SHELL };
  try {
    const picked = await openDialog({ directory: true, multiple: false, title: 'Choose the project working copy to QA' });
    if (typeof picked !== 'string' || picked === '') return { ok: false, cancelled: true };
    return { ok: true, path: picked };
  } catch (e) {
    const message = rejectionMessage(e);
    return {
      ok: false,
      cancelled: false,
      error: message ? `Could not open the folder picker: ${message}` : 'Could not open the folder picker.',
    };
  }
}
