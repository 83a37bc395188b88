// Picking several local files, in the desktop shell through its open dialog
// and file service, in a browser through a hidden file input. Nothing is
// written to disk; the files come back as bytes with their names.
import { fs, isDesktopShell, openDialog, type DialogFilter } from '@/lib/shell';

export interface PickedFile {
  readonly name: string;
  readonly mime: string;
  readonly bytes: number;
  readonly content: Blob;
}

export type PickOutcome =
  | { readonly ok: true; readonly files: PickedFile[] }
  | { readonly ok: false; readonly cancelled: true }
  | { readonly ok: false; readonly cancelled: false; readonly error: string };

export interface PickerOptions {
  /** The shell dialog's title. */
  readonly title: string;
  readonly filters: readonly DialogFilter[];
  /** The browser input's accept list. */
  readonly accept: string;
  /** The type of a file by its name and, in a browser, the type the browser reported ('' in the shell). */
  readonly mimeOf: (name: string, declared: string) => string;
}

export const PICK_CANCELLED: PickOutcome = { ok: false, cancelled: true };

/** How long after the window regains focus an empty input counts as a cancelled pick. */
export const BROWSER_CANCEL_GRACE_MS = 400;

/** The last segment of a path, at "/" or "\". */
export function pathBasename(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

async function pickInShell(options: PickerOptions): Promise<PickOutcome> {
  try {
    const paths = await openDialog({
      multiple: true,
      title: options.title,
      filters: options.filters.map((filter) => ({ name: filter.name, extensions: [...filter.extensions] })),
    });
    if (!paths || paths.length === 0) return PICK_CANCELLED;
    const files: PickedFile[] = [];
    for (const path of paths) {
      const bytes = await fs.readFile(path);
      const name = pathBasename(path);
      const mime = options.mimeOf(name, '');
      files.push({ name, mime, bytes: bytes.byteLength, content: new Blob([bytes as BlobPart], { type: mime }) });
    }
    return { ok: true, files };
  } catch (err) {
    const message = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
    return { ok: false, cancelled: false, error: message ? `Could not read that file: ${message}` : 'Could not read that file.' };
  }
}

export function pickedFrom(list: FileList | readonly File[], mimeOf: PickerOptions['mimeOf']): PickedFile[] {
  return Array.from(list as ArrayLike<File>).map((file) => ({
    name: file.name,
    mime: mimeOf(file.name, file.type),
    bytes: file.size,
    content: file,
  }));
}

function pickInBrowser(options: PickerOptions): Promise<PickOutcome> {
  if (typeof document === 'undefined') {
    return Promise.resolve({ ok: false, cancelled: false, error: 'No file picker is available here.' });
  }
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.accept = options.accept;
    let settled = false;
    const finish = (outcome: PickOutcome) => {
      if (settled) return;
      settled = true;
      window.removeEventListener('focus', onFocus);
      resolve(outcome);
    };
    // Some browsers send no cancel event: focus coming back with nothing chosen is the cancel.
    const onFocus = () => {
      setTimeout(() => {
        if (!input.files || input.files.length === 0) finish(PICK_CANCELLED);
      }, BROWSER_CANCEL_GRACE_MS);
    };
    input.addEventListener('change', () => {
      const files = input.files ? pickedFrom(input.files, options.mimeOf) : [];
      finish(files.length === 0 ? PICK_CANCELLED : { ok: true, files });
    });
    input.addEventListener('cancel', () => finish(PICK_CANCELLED));
    window.addEventListener('focus', onFocus);
    input.click();
  });
}

export function pickFiles(options: PickerOptions): Promise<PickOutcome> {
  return isDesktopShell() ? pickInShell(options) : pickInBrowser(options);
}
