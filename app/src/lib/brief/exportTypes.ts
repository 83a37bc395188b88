// The brief pack's records: what the renderer takes, what the file plan
// holds, and the wire records of the native export command.
import type { BriefData } from './types';

export const BRIEF_MD_PATH = 'BRIEF.md';
/** The one folder the pack creates beside BRIEF.md. */
export const BRIEF_ASSETS_DIR = 'brief-assets';
export const EXPORT_BRIEF_PACK_COMMAND = 'export_brief_pack';

export const TBD_SECTION_TITLE = 'Still to be confirmed (TBD register)';
export const SIGN_OFF_SECTION_TITLE = 'Sign-off';
export const AMENDMENTS_SECTION_TITLE = 'Amendments log';

/** One delivered file before it reaches the disk. */
export interface ExportAsset {
  /** A §6 field id. */
  readonly fieldId: string;
  /** As supplied; made safe when planned. */
  readonly fileName: string;
  /** Opaque: the storage object key. */
  readonly ref: string;
}

/** The first version's signing, for the amendments table's baseline row. */
export interface ExportBaseline {
  readonly date: string | null;
  readonly initials: string | null;
}

export interface ExportMeta {
  /** Bare, such as "1.0". */
  readonly version: string;
  readonly projectName: string;
  readonly clientName: string;
  readonly cmName: string;
  /** ISO date. */
  readonly signedAt: string;
  readonly signStatement: string;
  readonly specVersion: string;
  readonly specSha: string;
  readonly attachments?: readonly ExportAsset[];
  /**
   * v1.0's own signing. An amended version's payload carries the latest
   * signer's block, so without this the baseline row would name them.
   */
  readonly baseline?: ExportBaseline;
}

export type ExportEntryKind = 'brief-md' | 'asset';

export interface ExportManifestEntry {
  /** Forward slashes, relative to the chosen folder. */
  readonly relPath: string;
  readonly kind: ExportEntryKind;
  /** Present exactly for an asset. */
  readonly assetRef?: string;
}

export type ExportContents =
  | { readonly kind: 'text'; readonly text: string }
  | { readonly kind: 'base64'; readonly base64: string };

export interface ExportFile {
  readonly relPath: string;
  readonly contents: ExportContents;
}

export interface ExportSummary {
  readonly destDir: string;
  readonly written: readonly string[];
  readonly bytes: number;
}

export const EXPORT_ERROR_CODES = [
  'NOT_IN_SHELL',
  'DEST_EMPTY',
  'DEST_NOT_PICKED',
  'DEST_REFUSED',
  'DEST_NOT_FOUND',
  'DEST_NOT_A_DIRECTORY',
  'DEST_INSIDE_PLIM_REPO',
  'REL_PATH_EMPTY',
  'REL_PATH_ABSOLUTE',
  'REL_PATH_PARENT_ESCAPE',
  'REL_PATH_HIDDEN',
  'REL_PATH_BACKSLASH',
  'REL_PATH_DUPLICATE',
  'REL_PATH_NOT_A_FILE',
  'SYMLINK_REFUSED',
  'ESCAPES_DESTINATION',
  'BAD_BASE64',
  'IO_FAILED',
  'STORE_UNREADABLE',
] as const;
export type ExportErrorCode = (typeof EXPORT_ERROR_CODES)[number];

export interface ExportError {
  readonly code: ExportErrorCode;
  readonly message: string;
  readonly relPath?: string;
}

export type ExportResult =
  | { readonly ok: true; readonly summary: ExportSummary }
  | { readonly ok: false; readonly error: ExportError };

export const NOT_IN_SHELL_ERROR: ExportError = {
  code: 'NOT_IN_SHELL',
  message:
    'Export needs the desktop app. This is a browser dev session, which has no filesystem access at all. Start the desktop app in its development mode (make run) to export a brief pack.',
};

export interface PendingDeclaration {
  readonly fieldId: string;
  readonly label: string;
  readonly status: 'to-come' | 'build-without';
  readonly detail: string;
}

export interface BriefPack {
  readonly data: BriefData;
  readonly meta: ExportMeta;
  readonly markdown: string;
  readonly manifest: readonly ExportManifestEntry[];
  /** The files that travel. */
  readonly attachments: readonly ExportAsset[];
  /** Files supplied for a §6 row that is not attached. */
  readonly orphans: readonly ExportAsset[];
  readonly pending: readonly PendingDeclaration[];
}

export interface ExportGate {
  readonly ok: boolean;
  readonly reason: string | null;
}

export type ExportPhase = 'review' | 'writing' | 'done' | 'failed';
