// The wire shapes of the native `plimlib` commands, mirrored as they answer:
// absent values are null, never left out.

export const HEAD_SOURCES = ['LOOSE_REF', 'PACKED_REF', 'DETACHED', 'UNBORN', 'UNREADABLE', 'BUNDLED'] as const;
/** Where the clone's commit was read from; `BUNDLED` only for the built-in copy. */
export type HeadSource = (typeof HEAD_SOURCES)[number];

/** The commit a clone (or the built-in copy) is at. */
export interface RepoHead {
  /** The checked-out branch, or null when detached or unreadable. */
  readonly branch: string | null;
  /** The 40-hex commit id, or null when there is none to name. */
  readonly sha: string | null;
  /** The first seven characters of `sha`, or null. */
  readonly shortSha: string | null;
  readonly detached: boolean;
  readonly source: HeadSource;
}

/** The answer of a folder check: a Plim clone holds every marker. */
export interface RepoValidation {
  readonly ok: boolean;
  /** The folder's canonical path. */
  readonly root: string;
  /** The markers the folder lacks; empty for a clone. */
  readonly missing: readonly string[];
  readonly head: RepoHead;
}

export const PLIM_LIB_NATIVE_ERROR_CODES = [
  'PATH_EMPTY',
  'PATH_NOT_FOUND',
  'PATH_NOT_A_DIRECTORY',
  'NOT_A_PLIM_REPO',
  'SCOPE_DENIED',
] as const;
export const PLIM_LIB_ERROR_CODES = [...PLIM_LIB_NATIVE_ERROR_CODES, 'NOT_IN_SHELL', 'IPC_FAILED'] as const;
export type PlimLibErrorCode = (typeof PLIM_LIB_ERROR_CODES)[number];

export interface PlimLibError {
  readonly code: PlimLibErrorCode;
  /** A sentence ready to show. */
  readonly message: string;
  /** The markers a folder lacks; empty unless `NOT_A_PLIM_REPO`. */
  readonly missing: readonly string[];
}

export type PlimLibResult<T> = { readonly ok: true; readonly value: T } | { readonly ok: false; readonly error: PlimLibError };

export const REPO_MARKERS = [
  '.git',
  'README.md',
  'docs/00-start-here.md',
  'templates/brief.md',
  'docs',
  'skills',
  'lessons',
] as const;

export const LIBRARY_SECTIONS = ['docs', 'skills', 'lessons', 'templates', 'root'] as const;
/** Where a document sits in the clone; `root` for the allow-listed top-level files. */
export type LibrarySection = (typeof LIBRARY_SECTIONS)[number];

export function isLibrarySection(value: string): value is LibrarySection {
  return (LIBRARY_SECTIONS as readonly string[]).includes(value);
}

export const SECTION_LABELS: Record<LibrarySection, string> = {
  docs: 'Docs',
  skills: 'Skills',
  lessons: 'Lessons',
  templates: 'Templates',
  root: 'Repo',
};

export const SECTION_BLURBS: Record<LibrarySection, string> = {
  docs: 'The handbook. On any conflict, the lower-numbered doc yields to 11 and 12.',
  skills: 'What Claude Code loads by topic. Each one applies the docs above.',
  lessons: 'What every shipped build taught, written at the retro.',
  templates: 'The blanks a build fills in — brief, QA report, release handoff.',
  root: 'The repo’s own front matter.',
};

export interface LibraryHeading {
  /** 1 to 6, the number of "#" marks. */
  readonly depth: number;
  readonly text: string;
}

/** One document of the clone, parsed by the native index. */
export interface LibraryEntry {
  /** Relative to the clone's root, "/"-separated. */
  readonly path: string;
  readonly section: LibrarySection;
  readonly title: string;
  /** The front matter's description, or null. */
  readonly description: string | null;
  readonly headings: readonly LibraryHeading[];
  /** The document without its front matter. */
  readonly text: string;
  /** The file's size, front matter included. */
  readonly bytes: number;
}

/** The whole readable corpus of a clone in one answer. */
export interface RepoIndex {
  readonly root: string;
  readonly head: RepoHead;
  readonly entries: readonly LibraryEntry[];
  /** Repo-relative paths the walk refused or could not read. */
  readonly skipped: readonly string[];
}

/** The copy of the handbook compiled into this build. */
export interface BundledManifest {
  readonly sha: string;
  readonly shortSha: string;
  readonly fileCount: number;
  readonly bytes: number;
  readonly skillCount?: number;
  readonly skillBytes?: number;
}

/** The one-line version of what the Library is reading. */
export interface Freshness {
  readonly label: string;
  readonly detail: string;
  readonly tone: 'neutral' | 'warn';
}

export type ResolvedLink =
  | { readonly kind: 'doc'; readonly path: string; readonly hash: string | null }
  | { readonly kind: 'anchor'; readonly hash: string }
  | { readonly kind: 'external'; readonly href: string; readonly scheme: string }
  | { readonly kind: 'file'; readonly path: string }
  | { readonly kind: 'unresolvable'; readonly href: string; readonly reason: string };

export interface NavItem {
  readonly path: string;
  readonly label: string;
  /** The number prefix of a docs file as written, or null. */
  readonly ordinal: string | null;
  readonly title: string;
  readonly description: string | null;
}

export interface NavGroup {
  readonly section: LibrarySection;
  readonly label: string;
  readonly blurb: string;
  readonly items: readonly NavItem[];
}

export interface Posting {
  /** The entry's position in `entries`. */
  readonly doc: number;
  readonly score: number;
}

export interface SearchIndex {
  readonly entries: readonly LibraryEntry[];
  /** Every indexed token, in code-unit order, for the prefix scan. */
  readonly tokens: readonly string[];
  readonly postings: ReadonlyMap<string, readonly Posting[]>;
}

export interface SearchHit {
  readonly entry: LibraryEntry;
  readonly score: number;
  readonly snippet: string;
}

export const BUNDLED_PATH = 'bundled';

/** What the Library shows, as the loader answers it. */
export type LibraryState =
  | { readonly status: 'unconfigured' }
  | { readonly status: 'unavailable'; readonly path: string | null; readonly error: PlimLibError }
  | { readonly status: 'invalid'; readonly path: string; readonly error: PlimLibError }
  | {
      readonly status: 'ready';
      readonly path: string;
      readonly index: RepoIndex;
      readonly nav: readonly NavGroup[];
      readonly search: SearchIndex;
    };
