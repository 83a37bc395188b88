// The brief pack's document and file plan. Pure and deterministic: no clock,
// no input or output, and every loop walks the specification or an
// explicitly ordered list, never the keys of user data, so the same brief
// renders to the same bytes.
import {
  AMENDMENTS_SECTION_TITLE,
  BRIEF_ASSETS_DIR,
  BRIEF_MD_PATH,
  SIGN_OFF_SECTION_TITLE,
  TBD_SECTION_TITLE,
  type ExportAsset,
  type ExportFile,
  type ExportManifestEntry,
  type ExportMeta,
} from './exportTypes';
import { ASSET_FIELD_IDS } from './ids';
import { asBoolean, asComposite, asContact, asList, asString, asTable, asToggle } from './readers';
import { BRIEF_SPEC } from './spec';
import type { AssetEntry, BriefData, BriefField, BriefSpec, Choice } from './types';
import { parseVersion } from './version';

const NONE = '—';
const SPEC_DOC = 'docs/12-brief-standard.md';

// ---- Path pieces -------------------------------------------------------------

/** The §6 field id after its first ".": "assets.logo" gives "logo". */
export function assetFolderName(fieldId: string): string {
  const at = fieldId.indexOf('.');
  return at < 0 ? fieldId : fieldId.slice(at + 1);
}

const RESERVED_STEM = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])$/i;

/** A supplied file name made safe for every file system the pack may land on. */
export function safeFileName(supplied: string): string {
  let name = supplied.slice(Math.max(supplied.lastIndexOf('/'), supplied.lastIndexOf('\\')) + 1);
  // eslint-disable-next-line no-control-regex
  name = name.replace(/[\u0000-\u001f\u007f]/g, '');
  name = name.replace(/[<>:"|?*]/g, '-');
  name = name.replace(/\s+/g, ' ').trim();
  name = name.replace(/^\.+/, '').replace(/[. ]+$/, '');
  if (name === '') return 'file';
  const dot = name.lastIndexOf('.');
  const hasExtension = dot > 0 && dot < name.length - 1;
  let stem = hasExtension ? name.slice(0, dot) : name;
  let extension = hasExtension ? name.slice(dot) : '';
  stem = RESERVED_STEM.test(stem) ? `_${stem}` : stem.slice(0, 100);
  extension = extension.slice(0, 20);
  return stem + extension;
}

function splitExtension(name: string): [string, string] {
  const dot = name.lastIndexOf('.');
  return dot > 0 && dot < name.length - 1 ? [name.slice(0, dot), name.slice(dot)] : [name, ''];
}

export interface PlannedAsset {
  readonly asset: ExportAsset;
  readonly relPath: string;
}

/**
 * The one place asset paths are made, for both the §6 table and the
 * manifest: by §6 field in specification order, then in supplied order,
 * unique within a folder regardless of case.
 */
export function planAssetPaths(assets: readonly ExportAsset[]): readonly PlannedAsset[] {
  const planned: PlannedAsset[] = [];
  for (const fieldId of ASSET_FIELD_IDS) {
    const used = new Set<string>();
    for (const asset of assets) {
      if (asset.fieldId !== fieldId) continue;
      const safe = safeFileName(asset.fileName);
      let name = safe;
      const [stem, extension] = splitExtension(safe);
      for (let n = 2; used.has(name.toLowerCase()); n += 1) name = `${stem}-${n}${extension}`;
      used.add(name.toLowerCase());
      planned.push({ asset, relPath: `${BRIEF_ASSETS_DIR}/${assetFolderName(fieldId)}/${name}` });
    }
  }
  return planned;
}

function isAttached(data: BriefData, fieldId: string): boolean {
  return data.assets[fieldId]?.status === 'attached';
}

export function buildExportManifest(data: BriefData, assets: readonly ExportAsset[]): ExportManifestEntry[] {
  return [
    { relPath: BRIEF_MD_PATH, kind: 'brief-md' },
    ...planAssetPaths(assets)
      .filter((planned) => isAttached(data, planned.asset.fieldId))
      .map((planned) => ({ relPath: planned.relPath, kind: 'asset' as const, assetRef: planned.asset.ref })),
  ];
}

export function orphanedAssets(data: BriefData, assets: readonly ExportAsset[]): ExportAsset[] {
  return assets.filter((asset) => !isAttached(data, asset.fieldId));
}

/** Above 1.0, numerically: "1.10" is amended. */
export function isAmendedVersion(version: string): boolean {
  try {
    const { major, minor } = parseVersion(version);
    return major > 1 || (major === 1 && minor > 0);
  } catch {
    return false;
  }
}

// ---- Wire files ----------------------------------------------------------------

const B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

/** RFC 4648 §4: standard alphabet, "=" padding, no line breaks. */
export function bytesToBase64(bytes: Uint8Array): string {
  let out = '';
  let i = 0;
  for (; i + 2 < bytes.length; i += 3) {
    const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += B64[(n >> 18) & 63] + B64[(n >> 12) & 63] + B64[(n >> 6) & 63] + B64[n & 63];
  }
  const rest = bytes.length - i;
  if (rest === 1) {
    const n = bytes[i] << 16;
    out += `${B64[(n >> 18) & 63]}${B64[(n >> 12) & 63]}==`;
  } else if (rest === 2) {
    const n = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += `${B64[(n >> 18) & 63]}${B64[(n >> 12) & 63]}${B64[(n >> 6) & 63]}=`;
  }
  return out;
}

export function textFile(relPath: string, text: string): ExportFile {
  return { relPath, contents: { kind: 'text', text } };
}

export function base64File(relPath: string, base64: string): ExportFile {
  return { relPath, contents: { kind: 'base64', base64 } };
}

// ---- The document ----------------------------------------------------------------

function cell(text: string): string {
  const flat = text.replace(/\r?\n|\r/g, ' ').replace(/\|/g, '\\|').trim();
  return flat === '' ? NONE : flat;
}

export function markdownTable(headers: readonly string[], rows: readonly (readonly string[])[]): string {
  const line = (cells: readonly string[]) => `| ${cells.join(' | ')} |`;
  return [line(headers.map(cell)), line(headers.map(() => '---')), ...rows.map((r) => line(r.map(cell)))].join('\n');
}

function labelOf(field: BriefField): string {
  return /[?:!.…]$/.test(field.label) ? `**${field.label}**` : `**${field.label}:**`;
}

function optionLabel(options: readonly Choice[] | undefined, value: string): string {
  return options?.find((option) => option.value === value)?.label ?? value;
}

const filled = (text: string | undefined): text is string => text !== undefined && text.trim() !== '';

/** One field's block, or null when the field holds no answer. */
function fieldBlock(field: BriefField, data: BriefData): string | null {
  const value = data.values[field.id];
  const label = labelOf(field);
  const kind = field.kind;
  switch (kind.kind) {
    case 'text':
    case 'url':
    case 'email':
    case 'date':
    case 'money': {
      const text = asString(value);
      return filled(text) ? `${label} ${text.trim()}` : null;
    }
    case 'paragraph': {
      const text = asString(value);
      return filled(text) ? `${label}\n\n${text.trim()}` : null;
    }
    case 'boolean': {
      const flag = asBoolean(value);
      return flag === undefined ? null : `${label} ${flag ? 'Yes' : 'No'}`;
    }
    case 'choice': {
      const text = asString(value);
      return filled(text) ? `${label} ${optionLabel(kind.options, text)}` : null;
    }
    case 'multichoice': {
      const items = (asList(value) ?? []).filter(filled).map((item) => optionLabel(kind.options, item));
      return items.length === 0 ? null : `${label} ${items.join(' · ')}`;
    }
    case 'color': {
      const items = (asList(value) ?? []).filter(filled);
      return items.length === 0 ? null : `${label} ${items.join(' · ')}`;
    }
    case 'toggle': {
      const toggle = asToggle(value);
      if (!toggle) return null;
      if (!toggle.on) return `${label} No`;
      const detail = filled(toggle.detail) ? optionLabel(kind.detailOptions, toggle.detail) : '';
      return detail === '' ? `${label} Yes` : `${label} Yes — ${detail}`;
    }
    case 'contact': {
      const contact = asContact(value);
      if (!contact) return null;
      const parts = [contact.name, contact.role, contact.channel].filter(filled).map((part) => part.trim());
      if (parts.length === 0 && !filled(contact.hours)) return null;
      const hours = filled(contact.hours) ? ` · best reached ${contact.hours.trim()}` : '';
      return `${label} ${parts.join(' · ')}${hours}`;
    }
    case 'composite': {
      const composite = asComposite(value);
      if (!composite) return null;
      const lines = kind.parts
        .filter((part) => filled(composite[part.key]))
        .map((part) => {
          const text = composite[part.key].trim();
          return `- **${part.label}:** ${part.kind === 'choice' ? optionLabel(part.options, text) : text}`;
        });
      return lines.length === 0 ? null : `${label}\n\n${lines.join('\n')}`;
    }
    case 'list': {
      const list = asList(value);
      if (!list) return null;
      const items = list.filter(filled);
      return items.length === 0 ? `${label} None.` : `${label}\n\n${items.map((item) => `- ${item.trim()}`).join('\n')}`;
    }
    case 'table': {
      const table = asTable(value);
      if (!table) return null;
      if (table.length === 0) return `${label} None.`;
      return `${label}\n\n${markdownTable(
        kind.columns.map((column) => column.label),
        table.map((record) => kind.columns.map((column) => record[column.key] ?? '')),
      )}`;
    }
    case 'assetRow':
      return null;
  }
}

function assetStatusText(entry: AssetEntry | undefined, paths: readonly string[]): string {
  if (!entry) return 'no status recorded';
  switch (entry.status) {
    case 'attached':
      return paths.length > 0 ? `attached — ${paths.join(' · ')}` : 'attached';
    case 'to-come':
      return `coming by ${entry.due_date} — owner ${entry.owner}`;
    case 'build-without':
      return `build without — CM initials ${entry.cm_initials}`;
  }
}

function assetTable(data: BriefData, meta: ExportMeta, spec: BriefSpec): string {
  const planned = planAssetPaths(meta.attachments ?? []);
  const assetFields = spec.flatMap((section) => section.fields).filter((field) => field.kind.kind === 'assetRow');
  const rows = assetFields.map((field) => {
    const entry = data.assets[field.id];
    const paths =
      entry?.status === 'attached'
        ? planned.filter((p) => p.asset.fieldId === field.id).map((p) => p.relPath)
        : [];
    return [field.label, assetStatusText(entry, paths)];
  });
  return `${markdownTable(['Asset', 'Status'], rows)}\n\nEverything attached is in \`${BRIEF_ASSETS_DIR}/\` next to this file.`;
}

function tbdRegister(data: BriefData): string {
  if (data.tbd.length === 0) return 'Nothing outstanding — every field was answered at sign-off.';
  return markdownTable(
    ['What\'s missing', 'Who is getting it', 'By when', 'CM initials'],
    data.tbd.map((entry) => [entry.item, entry.owner, entry.due_date, entry.cm_initials]),
  );
}

function signOffBlock(data: BriefData, meta: ExportMeta): string {
  const initials = data.signOff?.initials.trim() ?? '';
  return [
    `**Client Manager:** ${meta.cmName} · **Date:** ${meta.signedAt} · **Brief version:** v${meta.version}`,
    meta.signStatement,
    `**Signed:** ${initials === '' ? 'not yet signed' : initials}`,
    `**Spec:** \`${SPEC_DOC}\` · spec version ${meta.specVersion} · sha \`${meta.specSha}\``,
  ].join('\n\n');
}

function amendmentsTable(data: BriefData, meta: ExportMeta): string {
  const amended = isAmendedVersion(meta.version);
  // An amended payload carries the latest signer's block; the baseline row is v1.0's own signing.
  const baselineDate = amended ? (meta.baseline?.date ?? NONE) : (data.signOff?.date ?? meta.signedAt);
  const baselineInitials = amended ? (meta.baseline?.initials ?? NONE) : (data.signOff?.initials ?? '');
  const rows = [
    ['v1.0', baselineDate, 'Original brief', NONE, NONE, baselineInitials],
    ...data.amendments.map((entry) => [
      `v${entry.to_version}`,
      entry.date,
      entry.changes.length === 0
        ? entry.reason
        : entry.changes.map((change) => `§${change.section} ${change.field_id}: ${change.old} → ${change.new}`).join('; '),
      entry.reason,
      entry.impact,
      entry.cm_initials,
    ]),
  ];
  return markdownTable(
    ['Version', 'Date', 'What changed (old → new)', 'Why', 'Effect on deadline / tier / price', 'CM initials'],
    rows,
  );
}

export function renderBriefMd(data: BriefData, meta: ExportMeta, spec: BriefSpec = BRIEF_SPEC): string {
  const blocks: string[] = [
    `# Project Brief — ${meta.clientName}`,
    `**Project:** ${meta.projectName}`,
    `**Brief version:** v${meta.version} · **Date:** ${meta.signedAt} · **Client Manager:** ${meta.cmName}`,
    `<!-- Generated by Tolvaran Plim from the brief spec (${SPEC_DOC}, spec ${meta.specVersion}, sha ${meta.specSha}). Never hand-edited: changes append to §13 as a new version. -->`,
  ];
  for (const section of spec) {
    blocks.push('---', `## ${section.number} · ${section.title}`);
    if (section.fields.some((field) => field.kind.kind === 'assetRow')) {
      blocks.push(assetTable(data, meta, spec));
      continue;
    }
    for (const field of section.fields) {
      const block = fieldBlock(field, data);
      if (block !== null) blocks.push(block);
    }
  }
  const tbdNumber = spec.length + 1;
  blocks.push('---', `## ${tbdNumber} · ${TBD_SECTION_TITLE}`, tbdRegister(data));
  blocks.push('---', `## ${tbdNumber + 1} · ${SIGN_OFF_SECTION_TITLE}`, signOffBlock(data, meta));
  blocks.push('---', `## ${tbdNumber + 2} · ${AMENDMENTS_SECTION_TITLE}`);
  if (isAmendedVersion(meta.version)) {
    blocks.push(
      'This brief has been amended since sign-off. The sections above are the original text; every change since is a row below.',
    );
  }
  blocks.push(amendmentsTable(data, meta));
  return `${blocks.join('\n\n')}\n`;
}
