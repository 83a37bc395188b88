// Weighted full-text search over the loaded documents: an inverted map and
// a sorted token list, so a prefix query is a binary search and a short scan.
import { navLabel } from './nav';
import { LIBRARY_SECTIONS } from './types';
import type { LibraryEntry, LibrarySection, Posting, SearchHit, SearchIndex } from './types';

export const PREFIX_DISCOUNT = 0.7;
export const PREFIX_TITLE_BONUS = 25;
export const NAME_MATCH_BONUS = 20;
export const TITLE_PHRASE_BONUS = 30;
export const BODY_PHRASE_BONUS = 6;
export const BODY_PHRASE_CAP = 3;
export const SNIPPET_RADIUS = 90;

const FIELDS = [
  { weight: 12, cap: 3, text: (e: LibraryEntry) => [e.title] },
  { weight: 10, cap: 2, text: (e: LibraryEntry) => [e.path.replace(/\.md$/i, '')] },
  { weight: 5, cap: 4, text: (e: LibraryEntry) => e.headings.map((h) => h.text) },
  { weight: 4, cap: 2, text: (e: LibraryEntry) => (e.description ? [e.description] : []) },
  { weight: 1, cap: 12, text: (e: LibraryEntry) => [e.text] },
] as const;

export function tokenize(text: string): string[] {
  const out: string[] = [];
  for (const raw of text.toLowerCase().split(/[^\p{L}\p{N}-]+/u)) {
    const chunk = raw.replace(/^-+|-+$/g, '');
    if (chunk.length < 2) continue;
    out.push(chunk);
    if (chunk.includes('-')) for (const part of chunk.split('-')) if (part.length >= 2) out.push(part);
  }
  return out;
}

export function buildSearchIndex(entries: readonly LibraryEntry[]): SearchIndex {
  const postings = new Map<string, Posting[]>();
  entries.forEach((entry, doc) => {
    const scores = new Map<string, number>();
    for (const field of FIELDS) {
      const hits = new Map<string, number>();
      for (const text of field.text(entry)) for (const t of tokenize(text)) hits.set(t, (hits.get(t) ?? 0) + 1);
      for (const [token, count] of hits) scores.set(token, (scores.get(token) ?? 0) + Math.min(count, field.cap) * field.weight);
    }
    for (const [token, score] of scores) {
      const list = postings.get(token) ?? [];
      list.push({ doc, score });
      postings.set(token, list);
    }
  });
  const tokens = [...postings.keys()].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return { entries, tokens, postings };
}

function firstAtLeast(tokens: readonly string[], term: string): number {
  let lo = 0;
  let hi = tokens.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (tokens[mid]! < term) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// A document's best score for one term: its exact posting, or a token the
// term begins, discounted; the maximum, never a sum.
function termScores(index: SearchIndex, term: string): Map<number, number> {
  const scores = new Map<number, number>();
  for (let i = firstAtLeast(index.tokens, term); i < index.tokens.length; i++) {
    const token = index.tokens[i]!;
    if (!token.startsWith(term)) break;
    const factor = token === term ? 1 : PREFIX_DISCOUNT;
    for (const { doc, score } of index.postings.get(token) ?? []) {
      scores.set(doc, Math.max(scores.get(doc) ?? 0, score * factor));
    }
  }
  return scores;
}

function occurrences(haystack: string, needle: string, cap: number): number {
  let count = 0;
  for (let at = haystack.indexOf(needle); at >= 0 && count < cap; at = haystack.indexOf(needle, at + needle.length)) count++;
  return count;
}

function sectionRank(section: LibrarySection): number {
  return LIBRARY_SECTIONS.indexOf(section);
}

export function searchLibrary(index: SearchIndex, query: string, limit = 40): SearchHit[] {
  const terms = tokenize(query);
  if (terms.length === 0) return [];
  let total: Map<number, number> | null = null;
  for (const term of terms) {
    const scores = termScores(index, term);
    if (scores.size === 0) return [];
    const next = new Map<number, number>();
    for (const [doc, score] of scores) {
      if (total === null) next.set(doc, score);
      else if (total.has(doc)) next.set(doc, total.get(doc)! + score);
    }
    total = next;
  }
  const needle = query.trim().toLowerCase();
  const hits: SearchHit[] = [];
  for (const [doc, base] of total!) {
    const entry = index.entries[doc]!;
    let score = base;
    const title = entry.title.toLowerCase();
    if (needle.length > 1 && title.startsWith(needle)) score += PREFIX_TITLE_BONUS;
    if (navLabel(entry.path).toLowerCase() === needle) score += NAME_MATCH_BONUS;
    if (terms.length >= 2) {
      if (title.includes(needle)) score += TITLE_PHRASE_BONUS;
      score += BODY_PHRASE_BONUS * occurrences(entry.text.toLowerCase(), needle, BODY_PHRASE_CAP);
    }
    hits.push({ entry, score, snippet: snippetFor(entry.text, terms) });
  }
  hits.sort(
    (a, b) =>
      b.score - a.score ||
      sectionRank(a.entry.section) - sectionRank(b.entry.section) ||
      a.entry.path.localeCompare(b.entry.path),
  );
  return hits.slice(0, limit);
}

export interface HitGroup {
  readonly section: LibrarySection;
  readonly hits: readonly SearchHit[];
}

export function groupHits(hits: readonly SearchHit[]): HitGroup[] {
  const groups = LIBRARY_SECTIONS.map((section) => ({ section, hits: hits.filter((h) => h.entry.section === section) }));
  return groups
    .filter((g) => g.hits.length > 0)
    .sort((a, b) => b.hits[0]!.score - a.hits[0]!.score || sectionRank(a.section) - sectionRank(b.section));
}

function plainText(text: string): string {
  return text
    .replace(/^[ \t]*(```|~~~)[\s\S]*?^[ \t]*\1[^\n]*$/gm, ' ')
    .replace(/^ {0,3}#{1,6}\s+/gm, '')
    .replace(/[*_`>|]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

export function snippetFor(text: string, terms: readonly string[]): string {
  const plain = plainText(text);
  const lower = plain.toLowerCase();
  let at = -1;
  for (const term of terms) {
    const found = lower.indexOf(term);
    if (found >= 0 && (at < 0 || found < at)) at = found;
  }
  if (at < 0) return plain.slice(0, 180).trim();
  let start = Math.max(0, at - SNIPPET_RADIUS);
  if (start > 0) {
    const space = plain.indexOf(' ', start);
    start = space < 0 ? start : space;
  }
  const end = Math.min(plain.length, at + SNIPPET_RADIUS);
  const slice = plain.slice(start, end).trim();
  return `${start > 0 ? '…' : ''}${slice}${end < plain.length ? '…' : ''}`;
}
