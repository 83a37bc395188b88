// Choosing an evidence file: the native dialog and the shell's scoped read
// inside the desktop app, the browser's own file input outside it.
import { fs, isDesktopShell, openDialog, rejectionMessage } from '@/lib/shell';

export interface PickedFile {
  /** The base name. */
  readonly name: string;
  readonly text: string;
}

export type PickResult = { ok: true; file: PickedFile } | { ok: false; cancelled: true } | { ok: false; cancelled: false; error: string };

export const EVIDENCE_FILE_HINT = 'INTERNAL-TEST.md · QA-REPORT.md · RELEASE-HANDOFF.md';

export function pickerNote(): string {
  return isDesktopShell()
    ? 'Opens the native file dialog. The app reads the file and never writes to it.'
    : 'Browser session — this opens the browser’s file picker. The desktop app uses the native dialog.';
}

export function baseName(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] ?? path;
}

async function pickInShell(): Promise<PickResult> {
  try {
    const path = await openDialog({
      title: 'Choose an evidence file',
      multiple: false,
      filters: [{ name: 'Markdown', extensions: ['md', 'markdown', 'txt'] }],
    });
    if (typeof path !== 'string' || path === '') return { ok: false, cancelled: true };
    const text = await fs.readTextFile(path);
    return { ok: true, file: { name: baseName(path), text } };
  } catch (e) {
    const message = rejectionMessage(e);
    return { ok: false, cancelled: false, error: message ? `Could not read that file: ${message}` : 'Could not read that file.' };
  }
}

/** How long after the window regains focus a pick with no file counts as cancelled. */
export const FOCUS_CANCEL_MS = 400;

function pickInBrowser(): Promise<PickResult> {
  if (typeof document === 'undefined') return Promise.resolve({ ok: false, cancelled: false, error: 'No file picker is available here.' });
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = '.md,.markdown,.txt,text/markdown,text/plain';
    let settled = false;
    const settle = (result: PickResult) => {
      if (settled) return;
      settled = true;
      window.removeEventListener('focus', onFocus);
      resolve(result);
    };
    // Browsers say nothing when the picker is dismissed; the window getting its focus back with no file is the sign.
    const onFocus = () =>
      setTimeout(() => {
        if (!input.files || input.files.length === 0) settle({ ok: false, cancelled: true });
      }, FOCUS_CANCEL_MS);
    input.addEventListener('cancel', () => settle({ ok: false, cancelled: true }));
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      if (!file) return settle({ ok: false, cancelled: true });
      file.text().then(
        (text) => settle({ ok: true, file: { name: file.name, text } }),
        () => settle({ ok: false, cancelled: false, error: `Could not read ${file.name}.` }),
      );
    });
    window.addEventListener('focus', onFocus);
    input.click();
  });
}

export function pickEvidenceFile(): Promise<PickResult> {
  return isDesktopShell() ? pickInShell() : pickInBrowser();
}
