// The guide's plain functions: reading order, addresses, link rules, search
// and the line that points each role at its own part of the full guide.
import { isOpenableScheme, schemeOf, unopenableSchemeReason } from '@/lib/library';
import type { AppRoleName } from '@/lib/supabase';
import { GUIDE_CONTENT, GUIDE_GROUPS, type GuideGroup, type GuideSection } from './content';

export const GUIDE_BASE = '/guide';
export const GUIDE_LEAD_ID = 'welcome';
export const FULL_GUIDE_DOC = 'docs/13-field-guide.md';

export function guideSection(id: string | null | undefined): GuideSection | null {
  return GUIDE_CONTENT.find((s) => s.id === id) ?? null;
}

export interface GuideNavGroup extends GuideGroup {
  readonly sections: readonly GuideSection[];
}

export function guideNav(): GuideNavGroup[] {
  return GUIDE_GROUPS.map((g) => ({
    ...g,
    sections: g.sectionIds.map((id) => guideSection(id)).filter((s): s is GuideSection => s !== null),
  }));
}

export const GUIDE_READING_ORDER: readonly GuideSection[] = guideNav().flatMap((g) => g.sections);
export const GUIDE_SECTION_IDS: readonly string[] = GUIDE_READING_ORDER.map((s) => s.id);

export const guideRoute = (id: string) => `${GUIDE_BASE}/${id}`;
export const guideHref = (id: string) => `#${guideRoute(id)}`;
export const appHref = (path: string) => `#${path}`;

export type GuideLink =
  | { readonly kind: 'section'; readonly id: string }
  | { readonly kind: 'route'; readonly path: string }
  | { readonly kind: 'external'; readonly href: string }
  | { readonly kind: 'dead'; readonly href: string; readonly reason: string };

export function resolveGuideHref(raw: string, knownIds: readonly string[] = GUIDE_SECTION_IDS): GuideLink {
  const href = raw.trim();
  if (href === '') return { kind: 'dead', href, reason: 'The link has no destination.' };
  const scheme = schemeOf(href);
  if (scheme !== null) {
    return isOpenableScheme(scheme) ? { kind: 'external', href } : { kind: 'dead', href, reason: unopenableSchemeReason(scheme) };
  }
  if (!href.startsWith('/')) {
    return { kind: 'dead', href, reason: 'Guide links are absolute app addresses — a relative path has nothing to resolve against.' };
  }
  if (href === GUIDE_BASE) return { kind: 'section', id: GUIDE_LEAD_ID };
  if (href.startsWith(`${GUIDE_BASE}/`)) {
    const id = href.slice(GUIDE_BASE.length + 1);
    return knownIds.includes(id) ? { kind: 'section', id } : { kind: 'dead', href, reason: `There is no “${id}” section in this guide.` };
  }
  return { kind: 'route', path: href };
}

/** Every inline [text](target) target of a body, in order. */
export function linksIn(body: string): string[] {
  return [...body.matchAll(/\[[^\]]*\]\(([^)\s]*)\)/g)].map((m) => m[1]!);
}

export interface GuideHit {
  readonly section: GuideSection;
  readonly score: number;
  readonly snippet: string;
}

const words = (text: string) => text.toLowerCase().match(/[a-z0-9]+/g) ?? [];

function countPrefixed(haystack: readonly string[], word: string, cap: number): number {
  let n = 0;
  for (const w of haystack) if (w.startsWith(word) && ++n === cap) break;
  return n;
}

function plainLines(body: string): string[] {
  const out: string[] = [];
  let fenced = false;
  for (const raw of body.split('\n')) {
    const line = raw.trim();
    if (line.startsWith('```')) {
      fenced = !fenced;
      continue;
    }
    if (fenced || line === '' || line.startsWith('|') || line.startsWith('#')) continue;
    out.push(
      line
        .replace(/^([-*+>]\s*)+/, '')
        .replace(/^\d+\.\s*/, '')
        .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
        .replace(/[*_`]/g, ''),
    );
  }
  return out;
}

function snippetOf(section: GuideSection, query: readonly string[]): string {
  for (const line of plainLines(section.body)) {
    if (words(line).some((w) => query.some((q) => w.startsWith(q)))) {
      return line.length > 160 ? `${line.slice(0, 157)}…` : line;
    }
  }
  return section.blurb;
}

export function searchGuide(query: string, sections: readonly GuideSection[] = GUIDE_READING_ORDER): GuideHit[] {
  const terms = words(query);
  if (terms.length === 0) return [];
  const hits: GuideHit[] = [];
  for (const section of sections) {
    const title = words(section.title);
    const blurb = words(section.blurb);
    const body = words(section.body);
    let score = 0;
    let every = true;
    for (const term of terms) {
      const t = countPrefixed(title, term, 2);
      const b = countPrefixed(blurb, term, 2);
      const d = countPrefixed(body, term, 6);
      if (t + b + d === 0) {
        every = false;
        break;
      }
      score += t * 12 + b * 5 + d;
    }
    if (every) hits.push({ section, score, snippet: snippetOf(section, terms) });
  }
  // A stable sort keeps reading order among equal scores.
  return hits.sort((a, b) => b.score - a.score);
}

export interface RoleLandingNote {
  readonly heading: string;
  readonly sentence: string;
}

const CM_NOTE: RoleLandingNote = {
  heading: 'The Client Manager’s day',
  sentence: 'Every build starts with you — the full guide below opens on your day first.',
};

export function roleLandingNote(role: AppRoleName | null | undefined): RoleLandingNote {
  switch (role) {
    case 'dev':
      return { heading: 'The developer’s day', sentence: 'Look for “The developer’s day” in the full guide below — Stage 2 through the handoff.' };
    case 'release_manager':
      return { heading: 'The Release Manager’s day', sentence: 'Look for “The Release Manager’s day” in the full guide below — Stage 6, in order.' };
    case 'owner':
      return { heading: 'The owner’s day', sentence: 'Look for “The owner’s day” in the full guide below — the retro, and maintaining the Plim.' };
    default:
      return CM_NOTE;
  }
}
