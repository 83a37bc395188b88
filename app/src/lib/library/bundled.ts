// The copy of the handbook's docs compiled into this build: what the Library
// reads when no clone is configured, in any runtime.
import manifestJson from '../../plim-docs/manifest.json';
import type { BundledManifest, LibraryEntry, LibraryHeading, RepoHead, RepoIndex } from './types';

const files = import.meta.glob('../../plim-docs/docs/*.md', {
  query: '?raw',
  import: 'default',
  eager: true,
}) as Record<string, string>;

export const BUNDLED_MANIFEST: BundledManifest = manifestJson;

// The commit the copy step recorded, else the revision the build read off
// the copy itself.
const known = (value: string) => (value === 'unknown' ? null : value);
export const BUNDLED_SHA: string = known(BUNDLED_MANIFEST.sha) ?? __PLIM_DOCS_REVISION__;
export const BUNDLED_SHORT_SHA: string = BUNDLED_SHA.slice(0, 7);

const utf8 = new TextEncoder();

function headingsOf(text: string): LibraryHeading[] {
  const out: LibraryHeading[] = [];
  for (const line of text.split('\n')) {
    const match = /^(#{1,6})\s+(\S.*)$/.exec(line.replace(/\r$/, ''));
    if (match) out.push({ depth: match[1]!.length, text: match[2]!.trim() });
  }
  return out;
}

function entryOf(name: string, text: string): LibraryEntry {
  const title = /^#\s+(\S.*)$/m.exec(text)?.[1]?.trim() ?? name;
  return {
    path: `docs/${name}`,
    section: 'docs',
    title,
    description: null,
    headings: headingsOf(text),
    text,
    bytes: utf8.encode(text).length,
  };
}

export const bundledEntries: readonly LibraryEntry[] = Object.entries(files)
  .map(([file, text]) => entryOf(file.slice(file.lastIndexOf('/') + 1), text))
  .sort((a, b) => a.path.localeCompare(b.path));

export const bundledHead: RepoHead = {
  branch: null,
  sha: BUNDLED_SHA,
  shortSha: BUNDLED_SHORT_SHA,
  detached: false,
  source: 'BUNDLED',
};

export const bundledIndex: RepoIndex = { root: 'bundled', head: bundledHead, entries: bundledEntries, skipped: [] };
