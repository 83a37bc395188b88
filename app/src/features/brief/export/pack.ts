// A brief row, its project and its asset rows joined into the pack the
// export dialog shows and writes. Computed before the folder picker opens.
import {
  ASSET_FIELD_IDS,
  BRIEF_MD_PATH,
  SIGN_STATEMENT,
  base64File,
  buildExportManifest,
  findField,
  orphanedAssets,
  parseBriefData,
  renderBriefMd,
  textFile,
  type BriefPack,
  type ExportAsset,
  type ExportBaseline,
  type ExportFile,
  type ExportGate,
  type ExportMeta,
  type PendingDeclaration,
  type BriefData,
} from '@/lib/brief';
import type { BriefAssetRow, BriefRow, BriefStatus, ProjectRow } from '@/lib/supabase';

const NONE = '—';
const ASSET_IDS: ReadonlySet<string> = new Set(ASSET_FIELD_IDS);

export function exportGate(status: BriefStatus): ExportGate {
  return status === 'draft'
    ? { ok: false, reason: 'A draft has no pack. Sign it first; the pack is rendered from the signed version.' }
    : { ok: true, reason: null };
}

/** Rows with a stored file on a known §6 field; declarations and unknown fields are skipped. */
export function fileAssets(rows: readonly BriefAssetRow[]): ExportAsset[] {
  return rows
    .filter((row) => row.storage_path != null && row.storage_path !== '' && ASSET_IDS.has(row.field_key))
    .map((row) => {
      const path = row.storage_path as string;
      const lastSegment = path.slice(path.lastIndexOf('/') + 1);
      return {
        fieldId: row.field_key,
        fileName: row.filename != null && row.filename !== '' ? row.filename : lastSegment !== '' ? lastSegment : 'asset',
        ref: path,
      };
    });
}

export function pendingDeclarations(data: BriefData): PendingDeclaration[] {
  const pending: PendingDeclaration[] = [];
  for (const fieldId of ASSET_FIELD_IDS) {
    const entry = data.assets[fieldId];
    const label = findField(fieldId)?.label ?? fieldId;
    if (entry?.status === 'to-come') {
      const due = entry.due_date.trim() === '' ? NONE : entry.due_date;
      const owner = entry.owner.trim() === '' ? 'no owner' : entry.owner;
      pending.push({ fieldId, label, status: 'to-come', detail: `due ${due} · ${owner}` });
    } else if (entry?.status === 'build-without') {
      const initials = entry.cm_initials.trim() === '' ? NONE : entry.cm_initials;
      pending.push({ fieldId, label, status: 'build-without', detail: `built without it · ${initials}` });
    }
  }
  return pending;
}

/** v1.0's own signing among the project's versions, for an amended pack's baseline row. */
export function baselineOf(versions: readonly BriefRow[]): ExportBaseline {
  const first = versions.find((row) => row.version === '1.0' && row.status !== 'draft');
  if (!first) return { date: null, initials: null };
  const parsed = (() => {
    try {
      return parseBriefData(first.data).signOff;
    } catch {
      return null;
    }
  })();
  return {
    date: parsed?.date || first.signed_at?.slice(0, 10) || null,
    initials: first.cm_initials || parsed?.initials || null,
  };
}

function text(value: unknown): string | null {
  return typeof value === 'string' && value.trim() !== '' ? value : null;
}

export function buildPack(
  brief: BriefRow,
  project: ProjectRow | null,
  assets: readonly BriefAssetRow[],
  versions: readonly BriefRow[] = [],
): BriefPack {
  const data = parseBriefData(brief.data);
  const files = fileAssets(assets);
  const entity = data.values['client.entity_name'];
  const meta: ExportMeta = {
    version: brief.version,
    projectName: project?.name ?? 'Untitled project',
    clientName: text(project?.client_name) ?? text(entity) ?? 'Client',
    cmName: data.signOff?.cm_name ?? '',
    signedAt: data.signOff?.date || brief.signed_at?.slice(0, 10) || '',
    signStatement: text(brief.sign_statement) ?? text(data.signOff?.statement) ?? SIGN_STATEMENT,
    specVersion: brief.spec_version,
    specSha: brief.spec_sha,
    attachments: files,
    baseline: baselineOf(versions),
  };
  return {
    data,
    meta,
    markdown: renderBriefMd(data, meta),
    manifest: buildExportManifest(data, files),
    orphans: orphanedAssets(data, files),
    attachments: files.filter((file) => data.assets[file.fieldId]?.status === 'attached'),
    pending: pendingDeclarations(data),
  };
}

/** The files sent, in manifest order; an asset whose bytes are missing is left out. */
export function packFiles(pack: BriefPack, bytesByRef: Readonly<Record<string, string>>): ExportFile[] {
  const files: ExportFile[] = [];
  for (const entry of pack.manifest) {
    if (entry.kind === 'brief-md') files.push(textFile(entry.relPath || BRIEF_MD_PATH, pack.markdown));
    else if (entry.assetRef !== undefined && bytesByRef[entry.assetRef] !== undefined) {
      files.push(base64File(entry.relPath, bytesByRef[entry.assetRef]));
    }
  }
  return files;
}
