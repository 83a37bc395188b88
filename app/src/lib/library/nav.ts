// The rail's navigation: one group per section, items in reading order.
import { LIBRARY_SECTIONS, SECTION_BLURBS, SECTION_LABELS } from './types';
import type { LibraryEntry, NavGroup, NavItem } from './types';

const ROOT_ORDER = ['README.md', 'CHANGELOG.md'];

function fileName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

function stemOf(name: string): string {
  return name.toLowerCase().endsWith('.md') ? name.slice(0, -3) : name;
}

/** The leading digits of a file name when a "-" follows them, else null. */
export function ordinalOf(path: string): string | null {
  const match = /^(\d+)-/.exec(fileName(path));
  return match ? match[1]! : null;
}

export function navLabel(path: string): string {
  const parts = path.split('/');
  const stem = stemOf(fileName(path));
  if (parts[0] === 'skills' && parts.length >= 3) {
    const folder = parts[1]!;
    return stem.toUpperCase() === 'SKILL' ? folder : `${folder}/${stem}`;
  }
  return stem.replace(/^\d+-/, '');
}

function byLabel(a: NavItem, b: NavItem): number {
  return a.label.localeCompare(b.label);
}

function docsOrder(a: NavItem, b: NavItem): number {
  const an = a.ordinal === null ? Infinity : Number(a.ordinal);
  const bn = b.ordinal === null ? Infinity : Number(b.ordinal);
  if (an !== bn) return an < bn ? -1 : 1;
  return a.path < b.path ? -1 : a.path > b.path ? 1 : 0;
}

function rootOrder(a: NavItem, b: NavItem): number {
  const rank = (p: string) => {
    const i = ROOT_ORDER.indexOf(p);
    return i < 0 ? ROOT_ORDER.length : i;
  };
  return rank(a.path) - rank(b.path) || byLabel(a, b);
}

export function buildNav(entries: readonly LibraryEntry[]): NavGroup[] {
  const groups: NavGroup[] = [];
  for (const section of LIBRARY_SECTIONS) {
    const items: NavItem[] = entries
      .filter((e) => e.section === section)
      .map((e) => ({
        path: e.path,
        label: navLabel(e.path),
        ordinal: section === 'docs' ? ordinalOf(e.path) : null,
        title: e.title,
        description: e.description,
      }));
    if (items.length === 0) continue;
    items.sort(section === 'docs' ? docsOrder : section === 'root' ? rootOrder : byLabel);
    groups.push({ section, label: SECTION_LABELS[section], blurb: SECTION_BLURBS[section], items });
  }
  return groups;
}

/** The document the Library opens on: the start of the handbook when there is one. */
export function defaultDocPath(entries: readonly LibraryEntry[]): string | null {
  for (const preferred of ['docs/00-start-here.md', 'README.md']) {
    if (entries.some((e) => e.path === preferred)) return preferred;
  }
  return entries[0]?.path ?? null;
}
