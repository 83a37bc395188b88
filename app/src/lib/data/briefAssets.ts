// The brief-assets data module: the `brief_assets` table and the private
// `brief-assets` bucket, live and in demo mode. One ordering rule governs it:
// the bytes land before the row that names them, and on removal the row goes
// first, so a row never names bytes that are not there.
import {
  BRIEF_ASSETS_BUCKET,
  BRIEF_ASSET_EXTENSIONS,
  BRIEF_ASSET_MAX_BYTES,
  BRIEF_ASSET_MIME_TYPES,
  isAllowedMime,
} from '@/lib/brief/assetFiles';
import { displayStoredVersion } from '@/lib/brief/version';
import { demoState } from '@/lib/demo/state';
import type { BriefAssetRow, BriefAssetStatus, BriefRow, TolvaranClient } from '@/lib/supabase';
import { DataRefusal } from './errors';
import { done, isBlank, isDemo, newUuid, nowIso, requireActor, requireRaw, requireRole, row, settle } from './internal';

export const BRIEF_ASSET_STATUSES: readonly BriefAssetStatus[] = ['attached', 'to_come', 'build_without'];

export type AssetDeclaration =
  | {
      readonly status: 'attached';
      readonly filename: string;
      readonly storagePath: string;
      readonly mime: string;
      readonly bytes: number;
      readonly checksumSha256?: string | null;
    }
  | { readonly status: 'to_come'; readonly dueDate: string; readonly ownerName: string }
  | { readonly status: 'build_without'; readonly cmInitials: string };

/** A file about to be attached; the size is checked before anything moves. */
export interface AssetFile {
  readonly name: string;
  readonly mime: string;
  readonly bytes: number;
  readonly content?: Blob | ArrayBuffer | Uint8Array;
  /** Accepted, never computed here. */
  readonly checksumSha256?: string | null;
}

/** "{project_id}/{brief_id}/{uuid}.{ext}": the extension comes from the allowed type, never the user's name. */
export function assetStoragePath(projectId: string, briefId: string, mime: string, objectId: string = newUuid()): string {
  if (!isAllowedMime(mime)) throw new Error(`Not a brief-asset type: ${mime}`);
  return `${projectId}/${briefId}/${objectId}.${BRIEF_ASSET_EXTENSIONS[mime]}`;
}

export function assertDeclarationShape(declaration: AssetDeclaration): void {
  switch (declaration.status) {
    case 'attached':
      if (isBlank(declaration.storagePath) || isBlank(declaration.filename)) {
        throw new DataRefusal('ASSET_SHAPE', 'An attached asset needs both its stored path and its original filename.');
      }
      return;
    case 'to_come':
      if (isBlank(declaration.dueDate) || isBlank(declaration.ownerName)) {
        throw new DataRefusal(
          'ASSET_SHAPE',
          'A "coming later" asset needs a date AND an owner — docs/12 §6 has no third option, and neither does the CHECK constraint.',
        );
      }
      return;
    case 'build_without':
      if (isBlank(declaration.cmInitials)) {
        throw new DataRefusal('ASSET_SHAPE', 'Building without an asset is a decision someone initials.');
      }
  }
}

export async function listAssets(client: TolvaranClient, briefId: string): Promise<BriefAssetRow[]> {
  return [...(await client.db.listBriefAssets(briefId))];
}

export async function listFieldAssets(client: TolvaranClient, briefId: string, fieldKey: string): Promise<BriefAssetRow[]> {
  return (await listAssets(client, briefId)).filter((asset) => asset.field_key === fieldKey);
}

async function draftBrief(client: TolvaranClient, briefId: string): Promise<BriefRow> {
  const brief = await client.db.getBrief(briefId);
  if (!brief) throw new DataRefusal('NOT_FOUND', `No brief with id ${briefId}.`);
  if (brief.status !== 'draft') {
    throw new DataRefusal(
      'NOT_A_DRAFT',
      `Brief ${displayStoredVersion(brief.version)} is ${brief.status}, so its assets are frozen.`,
      'Amend the brief — the new version is a draft, and its asset folder is writable.',
    );
  }
  return brief;
}

function declarationColumns(declaration: AssetDeclaration) {
  const attached = declaration.status === 'attached' ? declaration : null;
  return {
    status: declaration.status,
    filename: attached?.filename ?? null,
    storage_path: attached?.storagePath ?? null,
    mime: attached?.mime ?? null,
    bytes: attached?.bytes ?? null,
    checksum_sha256: attached?.checksumSha256 ?? null,
    due_date: declaration.status === 'to_come' ? declaration.dueDate : null,
    owner_name: declaration.status === 'to_come' ? declaration.ownerName.trim() : null,
    cm_initials: declaration.status === 'build_without' ? declaration.cmInitials.trim() : null,
  };
}

/** Writes one declaration; a changed mind edits the field's one non-attached row instead of adding another. */
export async function recordAsset(
  client: TolvaranClient,
  briefId: string,
  fieldKey: string,
  declaration: AssetDeclaration,
): Promise<BriefAssetRow> {
  const actor = await requireActor(client);
  requireRole(actor, 'brief_assets_insert', 'record a brief asset');
  assertDeclarationShape(declaration);
  await draftBrief(client, briefId);
  if (isBlank(fieldKey)) throw new DataRefusal('ASSET_SHAPE', 'An asset row belongs to a field; `field_key` is not blank.');
  const columns = declarationColumns(declaration);
  const existing =
    declaration.status === 'attached'
      ? undefined
      : (await listFieldAssets(client, briefId, fieldKey)).find((asset) => asset.status !== 'attached');
  if (existing) {
    requireRole(actor, 'brief_assets_update', 'change a brief asset');
    if (!isDemo(client)) {
      return row<BriefAssetRow>(requireRaw(client).from('brief_assets').update(columns).eq('id', existing.id).select().single());
    }
    const state = demoState();
    const index = state.briefAssets.findIndex((asset) => asset.id === existing.id);
    const next: BriefAssetRow = { ...state.briefAssets[index], ...columns, updated_at: nowIso() };
    state.briefAssets[index] = next;
    return settle(next);
  }
  const inserted = { ...columns, brief_id: briefId, field_key: fieldKey, uploaded_by: actor.userId };
  if (!isDemo(client)) {
    return row<BriefAssetRow>(requireRaw(client).from('brief_assets').insert(inserted).select().single());
  }
  const at = nowIso();
  const stored: BriefAssetRow = { ...inserted, id: newUuid(), created_at: at, updated_at: at };
  demoState().briefAssets.push(stored);
  return settle(stored);
}

/** Would the bucket take this file? Checked before anything is uploaded. */
export function assertUploadable(file: AssetFile): void {
  if (!isAllowedMime(file.mime)) {
    throw new DataRefusal(
      'MIME_NOT_ALLOWED',
      `${file.mime === '' ? 'That file' : file.mime} is not an accepted brief asset. The bucket accepts: ${BRIEF_ASSET_MIME_TYPES.join(', ')}.`,
      'Hand video and anything else over out of band, not through the brief form.',
    );
  }
  if (file.bytes > BRIEF_ASSET_MAX_BYTES) {
    throw new DataRefusal(
      'FILE_TOO_LARGE',
      `${file.name} is ${file.bytes} bytes; the brief-assets bucket stops at ${BRIEF_ASSET_MAX_BYTES} (50 MB).`,
    );
  }
  if (file.bytes <= 0) throw new DataRefusal('EMPTY_FILE', `${file.name} is empty, so there is nothing to attach.`);
}

function demoObjectUrl(file: AssetFile): string {
  if (file.content instanceof Blob && typeof URL !== 'undefined' && typeof URL.createObjectURL === 'function') {
    return URL.createObjectURL(file.content);
  }
  return `demo-asset:${encodeURIComponent(file.name)}`;
}

function asBlob(file: AssetFile): Blob | undefined {
  if (file.content === undefined) return undefined;
  if (file.content instanceof Blob) return file.content;
  return new Blob([file.content as BlobPart], { type: file.mime });
}

/** Storage first, row second: an object without a row is invisible, a row without its bytes would break the export. */
export async function attachFile(
  client: TolvaranClient,
  briefId: string,
  fieldKey: string,
  file: AssetFile,
): Promise<BriefAssetRow> {
  const actor = await requireActor(client);
  requireRole(actor, 'brief_assets_insert', 'attach a brief asset');
  assertUploadable(file);
  const brief = await draftBrief(client, briefId);
  const storagePath = assetStoragePath(brief.project_id, briefId, file.mime);
  if (!isDemo(client)) {
    if (file.content === undefined) throw new Error('lib/data: attachFile needs the file content for a live upload.');
    const { error } = await requireRaw(client)
      .storage.from(BRIEF_ASSETS_BUCKET)
      .upload(storagePath, file.content, { contentType: file.mime, upsert: false });
    if (error) throw error;
  } else {
    demoState().assetObjects.push({
      path: storagePath,
      filename: file.name,
      mime: file.mime,
      bytes: file.bytes,
      url: demoObjectUrl(file),
      content: asBlob(file),
    });
  }
  return recordAsset(client, briefId, fieldKey, {
    status: 'attached',
    filename: file.name,
    storagePath,
    mime: file.mime,
    bytes: file.bytes,
    checksumSha256: file.checksumSha256 ?? null,
  });
}

/** Shown only as an image by address, never by placing the file's content in the page. */
export async function assetPreviewUrl(
  client: TolvaranClient,
  asset: Pick<BriefAssetRow, 'storage_path'>,
  expiresInSeconds = 60,
): Promise<string | null> {
  const path = asset.storage_path;
  if (path == null || path === '') return null;
  if (!isDemo(client)) {
    const { data, error } = await requireRaw(client).storage.from(BRIEF_ASSETS_BUCKET).createSignedUrl(path, expiresInSeconds);
    if (error) throw error;
    return data?.signedUrl ?? null;
  }
  return settle(demoState().assetObjects.find((object) => object.path === path)?.url ?? null);
}

/** Row first, then its object, best effort: a left-over object is a clean-up matter, not the user's failure. */
export async function removeAsset(client: TolvaranClient, assetId: string): Promise<void> {
  const actor = await requireActor(client);
  requireRole(actor, 'brief_assets_delete', 'remove a brief asset');
  const asset = isDemo(client)
    ? demoState().briefAssets.find((candidate) => candidate.id === assetId)
    : await requireRaw(client)
        .from('brief_assets')
        .select()
        .eq('id', assetId)
        .maybeSingle()
        .then(({ data, error }) => {
          if (error) throw error;
          return (data as BriefAssetRow | null) ?? undefined;
        });
  if (!asset) throw new DataRefusal('NOT_FOUND', `No asset row with id ${assetId}.`);
  await draftBrief(client, asset.brief_id);
  if (!isDemo(client)) {
    const raw = requireRaw(client);
    await done(raw.from('brief_assets').delete().eq('id', assetId));
    if (asset.storage_path) {
      await raw.storage
        .from(BRIEF_ASSETS_BUCKET)
        .remove([asset.storage_path])
        .catch(() => undefined);
    }
    return;
  }
  const state = demoState();
  state.briefAssets = state.briefAssets.filter((candidate) => candidate.id !== assetId);
  const object = state.assetObjects.find((candidate) => candidate.path === asset.storage_path);
  if (object) {
    if (object.url.startsWith('blob:') && typeof URL.revokeObjectURL === 'function') URL.revokeObjectURL(object.url);
    state.assetObjects = state.assetObjects.filter((candidate) => candidate !== object);
  }
  await settle(undefined);
}

/**
 * The stored bytes of a demo object. Demo addresses are blob: URLs, which the
 * page's connect policy does not list, so the export reads the kept file.
 */
export async function demoAssetBytes(path: string): Promise<Uint8Array | null> {
  const object = demoState().assetObjects.find((candidate) => candidate.path === path);
  if (!object?.content) return null;
  return new Uint8Array(await object.content.arrayBuffer());
}
