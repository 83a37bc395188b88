// What the brief-assets bucket accepts, and the words for a file: its type,
// extension, family and size. The bucket re-checks the bytes; these only pick
// a filter, an icon and a sentence.

export const BRIEF_ASSETS_BUCKET = 'brief-assets';

/** The bucket's types in its own order, each with the extension its object key gets. */
export const BRIEF_ASSET_EXTENSIONS = {
  'image/svg+xml': 'svg',
  'image/png': 'png',
  'image/jpeg': 'jpg',
  'image/webp': 'webp',
  'application/pdf': 'pdf',
  'font/woff2': 'woff2',
  'font/ttf': 'ttf',
  'font/otf': 'otf',
  'application/zip': 'zip',
} as const;
export type BriefAssetMime = keyof typeof BRIEF_ASSET_EXTENSIONS;
export const BRIEF_ASSET_MIME_TYPES = Object.keys(BRIEF_ASSET_EXTENSIONS) as BriefAssetMime[];

/** 50 MiB, written "50 MB" in the texts. */
export const BRIEF_ASSET_MAX_BYTES = 52_428_800;
export const BRIEF_ASSET_MAX_LABEL = '50 MB';
export const BRIEF_ASSET_EXTENSION_LINE = 'svg · png · jpg · webp · pdf · woff2 · ttf · otf · zip';

export const BRIEF_ASSET_MIME_BY_EXTENSION: Readonly<Record<string, BriefAssetMime>> = {
  ...Object.fromEntries(Object.entries(BRIEF_ASSET_EXTENSIONS).map(([mime, ext]) => [ext, mime as BriefAssetMime])),
  jpeg: 'image/jpeg',
};
export const BRIEF_ASSET_EXTENSION_LIST = [...Object.values(BRIEF_ASSET_EXTENSIONS), 'jpeg'];
export const BRIEF_ASSET_ACCEPT = [...BRIEF_ASSET_EXTENSION_LIST.map((ext) => `.${ext}`), ...BRIEF_ASSET_MIME_TYPES].join(',');

export interface DialogFilter {
  readonly name: string;
  readonly extensions: readonly string[];
}

export const BRIEF_ASSET_DIALOG_FILTERS: readonly DialogFilter[] = [
  { name: 'Brief assets', extensions: BRIEF_ASSET_EXTENSION_LIST },
  { name: 'Images', extensions: ['svg', 'png', 'jpg', 'jpeg', 'webp'] },
  { name: 'Fonts', extensions: ['woff2', 'ttf', 'otf'] },
  { name: 'Documents & archives', extensions: ['pdf', 'zip'] },
];

export function isAllowedMime(mime: string | null | undefined): mime is BriefAssetMime {
  return typeof mime === 'string' && Object.hasOwn(BRIEF_ASSET_EXTENSIONS, mime);
}

/** The text after the last ".", lower-cased; empty without a dot or with the dot first. */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot <= 0 ? '' : name.slice(dot + 1).toLowerCase();
}

export function basename(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

/** The declared type when allowed (the platform sniffed it), else the extension's, else the declared type trimmed. */
export function resolveMime(name: string, declared: string | null | undefined): string {
  if (isAllowedMime(declared)) return declared;
  const byExtension = BRIEF_ASSET_MIME_BY_EXTENSION[extensionOf(name)];
  if (byExtension) return byExtension;
  return (declared ?? '').trim();
}

/** "23.9 KB"; one decimal unless the value is 100 or more or whole after rounding. */
export function describeBytes(bytes: number): string {
  if (!Number.isFinite(bytes) || bytes < 0) return '—';
  if (bytes < 1024) return `${Math.round(bytes)} B`;
  const units = ['KB', 'MB', 'GB'];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  // Rounded to one decimal before judging "whole": 52,428,801 bytes is "50 MB".
  const tenth = Math.round(value * 10) / 10;
  const text = tenth >= 100 || Number.isInteger(tenth) ? String(Math.round(value)) : tenth.toFixed(1);
  return `${text} ${units[unit]}`;
}

export function typeTag(mime: string, name: string): string {
  const tag = (isAllowedMime(mime) ? BRIEF_ASSET_EXTENSIONS[mime] : '') || extensionOf(name) || mime.slice(mime.indexOf('/') + 1) || 'file';
  return tag.toUpperCase();
}

export type AssetFamily = 'image' | 'font' | 'document' | 'archive' | 'unknown';

export function isPreviewableImage(mime: string): boolean {
  return ['image/png', 'image/jpeg', 'image/webp', 'image/svg+xml'].includes(mime);
}

export function familyOf(mime: string): AssetFamily {
  if (mime.startsWith('image/')) return 'image';
  if (mime.startsWith('font/')) return 'font';
  if (mime === 'application/pdf') return 'document';
  if (mime === 'application/zip') return 'archive';
  return 'unknown';
}
