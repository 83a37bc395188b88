// Files on their way to a §6 row: the sentence that says a file cannot go,
// the browser's and the desktop's pickers.
import {
  BRIEF_ASSET_ACCEPT,
  BRIEF_ASSET_DIALOG_FILTERS,
  BRIEF_ASSET_EXTENSION_LINE,
  BRIEF_ASSET_MAX_BYTES,
  basename,
  describeBytes,
  isAllowedMime,
  resolveMime,
} from '@/lib/brief';
import { assertUploadable, isDataRefusal, type AssetFile } from '@/lib/data';
import { fs, isDesktopShell, openDialog } from '@/lib/shell';

/** Would attaching refuse this file? The sentence for its row, or null. */
export function refusalFor(file: AssetFile): string | null {
  if (file.bytes > BRIEF_ASSET_MAX_BYTES) {
    return `${file.name} is ${describeBytes(file.bytes)}. The brief-assets bucket stops at 50 MB per file.`;
  }
  if (!isAllowedMime(file.mime)) {
    const type = file.mime === '' ? 'a file of no recognised type' : file.mime;
    const video = file.mime.startsWith('video/') ? ' Video is handed over out of band, not through the brief form.' : '';
    return `${file.name} is ${type}, which this bucket does not take. It takes ${BRIEF_ASSET_EXTENSION_LINE}.${video}`;
  }
  try {
    assertUploadable(file);
    return null;
  } catch (err) {
    if (isDataRefusal(err)) return err.message;
    if (err instanceof Error && err.message !== '') return err.message;
    return 'That file cannot be attached.';
  }
}

export function assetFileFrom(file: File): AssetFile {
  return { name: file.name, mime: resolveMime(file.name, file.type), bytes: file.size, content: file };
}

export function assetFilesFrom(list: FileList | readonly File[]): AssetFile[] {
  return Array.from(list as ArrayLike<File>).map(assetFileFrom);
}

export type PickOutcome =
  | { readonly ok: true; readonly files: AssetFile[] }
  | { readonly ok: false; readonly cancelled: true }
  | { readonly ok: false; readonly cancelled: false; readonly error: string };

const CANCELLED: PickOutcome = { ok: false, cancelled: true };

export function pickLabel(): string {
  return isDesktopShell() ? 'Choose files…' : 'Choose files';
}

async function pickInShell(): Promise<PickOutcome> {
  try {
    const paths = await openDialog({
      multiple: true,
      title: 'Choose the files for this asset row',
      filters: BRIEF_ASSET_DIALOG_FILTERS.map((filter) => ({ name: filter.name, extensions: [...filter.extensions] })),
    });
    if (!paths || paths.length === 0) return CANCELLED;
    const files: AssetFile[] = [];
    for (const path of paths) {
      const bytes = await fs.readFile(path);
      const name = basename(path);
      const mime = resolveMime(name, '');
      files.push({ name, mime, bytes: bytes.byteLength, content: new Blob([bytes as BlobPart], { type: mime }) });
    }
    return { ok: true, files };
  } catch (err) {
    const message = err instanceof Error ? err.message : typeof err === 'string' ? err : '';
    return { ok: false, cancelled: false, error: message ? `Could not read that file: ${message}` : 'Could not read that file.' };
  }
}

function pickInBrowser(): Promise<PickOutcome> {
  if (typeof document === 'undefined') return Promise.resolve({ ok: false, cancelled: false, error: 'No file picker is available here.' });
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.accept = BRIEF_ASSET_ACCEPT;
    let settled = false;
    const finish = (outcome: PickOutcome) => {
      if (settled) return;
      settled = true;
      window.removeEventListener('focus', onFocus);
      resolve(outcome);
    };
    const onFocus = () => {
      setTimeout(() => {
        if (!input.files || input.files.length === 0) finish(CANCELLED);
      }, 400);
    };
    input.addEventListener('change', () => {
      const files = input.files ? assetFilesFrom(input.files) : [];
      finish(files.length === 0 ? CANCELLED : { ok: true, files });
    });
    input.addEventListener('cancel', () => finish(CANCELLED));
    window.addEventListener('focus', onFocus);
    input.click();
  });
}

export function pickAssetFiles(): Promise<PickOutcome> {
  return isDesktopShell() ? pickInShell() : pickInBrowser();
}
