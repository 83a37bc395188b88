// Where a link in a document goes, and how a Library address names a
// document. An address resolves against the index only: nothing here reads
// a file, and a path that would climb out of the clone is refused.
import type { ResolvedLink } from './types';

export const ANCHOR_PARAM = 'h';

const SCHEME = /^([a-z][a-z0-9+.-]*):/i;
const OPENABLE_SCHEMES = ['http', 'https', 'mailto', 'tel'];
const NO_DESTINATION = 'The link has no destination.';
const OUTSIDE_REPO = 'That path points outside the repo, so the Library will not follow it.';

/** The scheme of an absolute address, lower-cased, or null. */
export function schemeOf(href: string): string | null {
  const match = SCHEME.exec(href);
  return match ? match[1]!.toLowerCase() : null;
}

export function isOpenableScheme(scheme: string): boolean {
  return OPENABLE_SCHEMES.includes(scheme);
}

export function unopenableSchemeReason(scheme: string): string {
  return `The app can only open http, https, mailto and tel links — not ${scheme}:.`;
}

function decodePart(part: string): string {
  try {
    return decodeURIComponent(part);
  } catch {
    return part;
  }
}

/** Empty and "." parts dropped, ".." climbing; null above the root or when nothing is left. */
export function normalizeRepoPath(path: string): string | null {
  const out: string[] = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (out.length === 0) return null;
      out.pop();
      continue;
    }
    out.push(part);
  }
  return out.length ? out.join('/') : null;
}

// Each "/"-part decoded on its own. A decoded separator is a separator
// ("..%2F.." climbs twice), and a decoded NUL refuses the whole path.
function decodeRepoPath(raw: string): string | null {
  const parts: string[] = [];
  for (const part of raw.split('/')) {
    const decoded = decodePart(part);
    if (decoded.includes('\0')) return null;
    parts.push(...decoded.split(/[/\\]/));
  }
  return normalizeRepoPath(parts.join('/'));
}

function decodeFragment(fragment: string): string {
  return fragment.split('/').map(decodePart).join('/');
}

export function isMarkdownPath(path: string): boolean {
  return path.toLowerCase().endsWith('.md');
}

function folderOf(path: string): string {
  const slash = path.lastIndexOf('/');
  return slash < 0 ? '' : path.slice(0, slash);
}

export function resolveLibraryHref(rawHref: string, fromPath: string): ResolvedLink {
  const href = rawHref.trim();
  if (href === '') return { kind: 'unresolvable', href, reason: NO_DESTINATION };
  if (href.startsWith('#')) {
    const rest = href.slice(1);
    return rest === ''
      ? { kind: 'unresolvable', href, reason: NO_DESTINATION }
      : { kind: 'anchor', hash: decodeFragment(rest) };
  }
  const scheme = schemeOf(href);
  if (scheme !== null) {
    return isOpenableScheme(scheme)
      ? { kind: 'external', href, scheme }
      : { kind: 'unresolvable', href, reason: unopenableSchemeReason(scheme) };
  }
  if (href.startsWith('//')) return { kind: 'unresolvable', href, reason: 'Protocol-relative links are not followed.' };

  const hashAt = href.indexOf('#');
  const fragment = hashAt < 0 ? '' : decodeFragment(href.slice(hashAt + 1));
  const beforeHash = hashAt < 0 ? href : href.slice(0, hashAt);
  const queryAt = beforeHash.indexOf('?');
  const rawPath = queryAt < 0 ? beforeHash : beforeHash.slice(0, queryAt);
  const hash = fragment === '' ? null : fragment;
  if (rawPath === '') {
    return hash === null ? { kind: 'unresolvable', href, reason: NO_DESTINATION } : { kind: 'anchor', hash };
  }
  const joined = rawPath.startsWith('/') ? rawPath.slice(1) : `${folderOf(fromPath)}/${rawPath}`;
  const path = decodeRepoPath(joined);
  if (path === null) return { kind: 'unresolvable', href, reason: OUTSIDE_REPO };
  return isMarkdownPath(path) ? { kind: 'doc', path, hash } : { kind: 'file', path };
}

/** The router's rest-of-path as a normalised repo path, or null. */
export function pathFromSplat(splat: string | undefined | null): string | null {
  if (!splat) return null;
  return decodeRepoPath(splat);
}

export function libraryRoute(path: string): string {
  return `/library/${path}`;
}

export function libraryHref(path: string, slug: string | null = null): string {
  const base = `#${libraryRoute(path)}`;
  return slug ? `${base}?${ANCHOR_PARAM}=${encodeURIComponent(slug)}` : base;
}
