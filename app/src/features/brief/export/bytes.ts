// The delivered files' bytes, one file at a time, never in parallel.
import { bytesToBase64 } from '@/lib/brief';
import { assetPreviewUrl, demoAssetBytes } from '@/lib/data';
import type { BriefAssetRow, TolvaranClient } from '@/lib/supabase';

export interface LoadedBytes {
  readonly bytes: Record<string, string>;
  readonly failed: { readonly ref: string; readonly reason: string }[];
}

/** Never throws: each failure is kept with its reason. */
export async function loadAssetBytes(
  client: TolvaranClient,
  rows: readonly BriefAssetRow[],
  wanted: readonly { readonly ref: string }[],
): Promise<LoadedBytes> {
  const refs = new Set(wanted.map((asset) => asset.ref));
  const bytes: Record<string, string> = {};
  const failed: { ref: string; reason: string }[] = [];
  for (const row of rows) {
    const ref = row.storage_path;
    if (!ref || !refs.has(ref) || bytes[ref] !== undefined) continue;
    try {
      if (client.mode === 'demo') {
        // Demo addresses are blob: URLs the page's connect policy does not list: read the kept file.
        const kept = await demoAssetBytes(ref);
        if (!kept) throw new Error('the stored file has no readable location');
        bytes[ref] = bytesToBase64(kept);
        continue;
      }
      const url = await assetPreviewUrl(client, row, 60);
      if (!url) throw new Error('the stored file has no readable location');
      const response = await fetch(url);
      if (!response.ok) throw new Error(`the download answered ${response.status}`);
      bytes[ref] = bytesToBase64(new Uint8Array(await response.arrayBuffer()));
    } catch (err) {
      failed.push({ ref, reason: err instanceof Error && err.message !== '' ? err.message : 'the file could not be read' });
    }
  }
  return { bytes, failed };
}
