// Files on their way to a §6 row: the sentence that says a file cannot go,
// the browser's and the desktop's pickers.
import {
  BRIEF_ASSET_ACCEPT,
  BRIEF_ASSET_DIALOG_FILTERS,
  BRIEF_ASSET_EXTENSION_LINE,
  BRIEF_ASSET_MAX_BYTES,
  describeBytes,
  isAllowedMime,
  resolveMime,
} from '@/lib/brief';
import { assertUploadable, isDataRefusal, type AssetFile } from '@/lib/data';
import { pickedFrom, pickFiles, type PickOutcome } from '@/lib/files/picker';
import { isDesktopShell } from '@/lib/shell';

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
  return pickedFrom(list, resolveMime);
}

export type { PickOutcome };

export function pickLabel(): string {
  return isDesktopShell() ? 'Choose files…' : 'Choose files';
}

export function pickAssetFiles(): Promise<PickOutcome> {
  return pickFiles({
    title: 'Choose the files for this asset row',
    filters: BRIEF_ASSET_DIALOG_FILTERS.map((filter) => ({ name: filter.name, extensions: [...filter.extensions] })),
    accept: BRIEF_ASSET_ACCEPT,
    mimeOf: (name, declared) => resolveMime(name, declared),
  });
}
