// The order of asset effects, pure, with the effects passed in: refused files
// never upload, the rest upload one at a time, and the row is declared
// attached only once the first file is stored; removal goes first and a row
// is restated only when its last file has gone.
import type { BriefAssetRow } from '@/lib/supabase';
import type { AssetFile } from '@/lib/data';
import { refusalFor } from './files';

export type UploadPhase = 'refused' | 'uploading' | 'stored' | 'failed';

export interface UploadItem {
  /** "{index}:{name}" within one batch. */
  readonly key: string;
  readonly name: string;
  readonly mime: string;
  readonly bytes: number;
  readonly phase: UploadPhase;
  readonly error?: string;
  readonly assetId?: string;
}

export interface AttachRun {
  readonly items: readonly UploadItem[];
  readonly stored: readonly BriefAssetRow[];
  /** Whether this batch wrote the attached declaration. */
  readonly declared: boolean;
}

export interface AttachEffects {
  /** Files already stored on the row before this batch. */
  readonly storedBefore: number;
  readonly attach: (file: AssetFile) => Promise<BriefAssetRow>;
  readonly declare: () => Promise<void> | void;
  readonly report: (items: readonly UploadItem[]) => void;
}

function messageOf(err: unknown): string {
  if (err instanceof Error && err.message !== '') return err.message;
  if (typeof err === 'string' && err !== '') return err;
  return 'The upload did not go through.';
}

export async function attachAssets(files: readonly AssetFile[], effects: AttachEffects): Promise<AttachRun> {
  let items: UploadItem[] = files.map((file, index) => {
    const refusal = refusalFor(file);
    const base = { key: `${index}:${file.name}`, name: file.name, mime: file.mime, bytes: file.bytes };
    return refusal === null ? { ...base, phase: 'uploading' as const } : { ...base, phase: 'refused' as const, error: refusal };
  });
  const set = (index: number, patch: Partial<UploadItem>) => {
    items = items.map((item, i) => (i === index ? { ...item, ...patch } : item));
    effects.report(items);
  };
  effects.report(items);
  const stored: BriefAssetRow[] = [];
  let declared = false;
  let count = effects.storedBefore;
  for (let index = 0; index < files.length; index += 1) {
    if (items[index].phase === 'refused') continue;
    try {
      const row = await effects.attach(files[index]);
      stored.push(row);
      count += 1;
      set(index, { phase: 'stored', assetId: row.id, error: undefined });
      if (count === 1 && !declared) {
        declared = true;
        await effects.declare();
      }
    } catch (err) {
      set(index, { phase: 'failed', error: messageOf(err) });
    }
  }
  return { items, stored, declared };
}

export type RemovalEffect = 'restate' | 'keep';

export function removalEffect(storedBefore: number): RemovalEffect {
  return storedBefore <= 1 ? 'restate' : 'keep';
}

export interface DetachEffects<R> {
  readonly storedBefore: number;
  readonly remove: (assetId: string) => Promise<void>;
  /** The status the row takes when its last file goes; none for one of several. */
  readonly replacement: R | null;
  readonly restate: (replacement: R) => Promise<void> | void;
}

/** A failed removal restates nothing: the row still says attached, which is still true. */
export async function detachAsset<R>(assetId: string, effects: DetachEffects<R>): Promise<void> {
  await effects.remove(assetId);
  if (removalEffect(effects.storedBefore) === 'restate' && effects.replacement !== null) {
    await effects.restate(effects.replacement);
  }
}
