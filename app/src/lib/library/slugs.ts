// Heading slugs: one algorithm for every heading id and every anchor.
import type { LibraryHeading } from './types';

export function slugify(text: string): string {
  return text
    .trim()
    .toLowerCase()
    .replace(/[^\p{L}\p{N}\s-]/gu, '')
    .replace(/\s+/gu, '-')
    .replace(/-+/g, '-')
    .replace(/^-+|-+$/g, '');
}

/** A slugger for one document, called once per heading in document order. */
export function createSlugger(): (text: string) => string {
  const seen = new Map<string, number>();
  return (text) => {
    const slug = slugify(text) || 'section';
    const count = seen.get(slug) ?? 0;
    seen.set(slug, count + 1);
    return count === 0 ? slug : `${slug}-${count}`;
  };
}

export function slugHeadings(headings: readonly LibraryHeading[]): string[] {
  const slug = createSlugger();
  return headings.map((h) => slug(h.text));
}
