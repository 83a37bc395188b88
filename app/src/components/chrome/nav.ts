import type { LucideIcon } from 'lucide-react';
import {
  BookMarked,
  Brain,
  Building2,
  ClipboardCheck,
  Coins,
  Columns3,
  Compass,
  FileSignature,
  FileText,
  Handshake,
  History,
  House,
  LibraryBig,
  Receipt,
  Settings,
  TrendingUp,
  Users,
} from 'lucide-react';
import { areaFor, confinedRedirect } from '@/lib/roles';
import type { AppRoleName } from '@/lib/supabase';

// The one list of destinations; the rail and the command palette read it.
// Who sees a row is never stored here: it is what route confinement answers
// for the row's address, so a role is never shown a place that turns it away.

export type NavGroup = 'work' | 'studio' | 'reference' | 'system';

export const NAV_GROUPS: ReadonlyArray<{ readonly id: NavGroup; readonly label: string | null }> = [
  { id: 'work', label: 'Work' },
  { id: 'studio', label: 'Studio' },
  { id: 'reference', label: 'Knowledge' },
  { id: 'system', label: null },
];

export interface NavEntry {
  readonly label: string;
  readonly to: string;
  /** The route prefix that keeps the row lit. */
  readonly match: string;
  readonly alsoMatch?: readonly string[];
  readonly icon: LucideIcon;
  /** Shown in the tooltip while the rail is collapsed. */
  readonly blurb: string;
  readonly group: NavGroup;
}

export const ALL_NAV_ENTRIES: readonly NavEntry[] = [
  { label: 'Portal', to: '/portal', match: '/portal', icon: Handshake, group: 'work', blurb: 'Your projects, as your studio sees them.' },
  { label: 'Home', to: '/home', match: '/home', icon: House, group: 'work', blurb: 'What needs attention — money, invoices, open loops and launches.' },
  { label: 'Pipeline', to: '/pipeline', match: '/pipeline', alsoMatch: ['/projects'], icon: Columns3, group: 'work', blurb: 'Seven stages, one card per project, gates on every hop.' },
  { label: 'Briefs', to: '/briefs', match: '/briefs', icon: FileText, group: 'work', blurb: 'The only thing this app authors: the client brief.' },
  { label: 'Evidence', to: '/evidence', match: '/evidence', icon: ClipboardCheck, group: 'work', blurb: 'Internal tests, QA reports and release handoffs, imported.' },
  { label: 'Clients', to: '/clients', match: '/clients', icon: Building2, group: 'studio', blurb: 'The funnel, the instalments and the retainer ledger.' },
  { label: 'Economics', to: '/economics', match: '/economics', icon: Coins, group: 'studio', blurb: 'Margin, burn and retainer health across every project.' },
  { label: 'Costs', to: '/costs', match: '/costs', icon: Receipt, group: 'studio', blurb: 'What the studio spends, by category, converted through your own rates.' },
  { label: 'Insights', to: '/insights', match: '/insights', icon: TrendingUp, group: 'studio', blurb: 'Revenue, MRR, funnel conversion and burn — all derived, nothing stored.' },
  { label: 'Contracts', to: '/contracts', match: '/contracts', icon: FileSignature, group: 'studio', blurb: 'Every signed thing — client service agreements, partner terms, employment contracts.' },
  { label: 'Team', to: '/team', match: '/team', icon: Users, group: 'studio', blurb: 'Who holds a key to this workspace — roles, activation, offboarding.' },
  { label: 'Playbook', to: '/library', match: '/library', icon: LibraryBig, group: 'reference', blurb: 'The Plim repo, read-only, at the sha you are reading.' },
  { label: 'How to use', to: '/guide', match: '/guide', icon: Compass, group: 'reference', blurb: 'The studio handbook for humans — roles, setup, the whole pipeline.' },
  { label: 'Knowledge base', to: '/brain', match: '/brain', icon: Brain, group: 'reference', blurb: 'Studio knowledge you edit here — the half of the memory that is not in git.' },
  { label: 'Pricing & Stack', to: '/reference', match: '/reference', icon: BookMarked, group: 'reference', blurb: 'Pricing, add-ons, terms and the tech stack. Owner-editable.' },
  { label: 'Audit', to: '/audit', match: '/audit', icon: History, group: 'system', blurb: 'Every write to the studio’s tables, captured by the database itself.' },
  { label: 'Settings', to: '/settings', match: '/settings', icon: Settings, group: 'system', blurb: 'Repo path, session, about.' },
];

/** The ordinary staff ground: every row outside a role-scoped area. */
export const NAV_ENTRIES: readonly NavEntry[] = ALL_NAV_ENTRIES.filter((e) => areaFor(e.to) === null);

/** The rows a role may open, in rail order; none while the role is unknown. */
export function navEntriesFor(role: AppRoleName | null): NavEntry[] {
  if (!role) return [];
  return ALL_NAV_ENTRIES.filter((e) => confinedRedirect(role, e.to) === null);
}

export interface NavBand {
  readonly id: NavGroup;
  readonly label: string | null;
  readonly entries: readonly NavEntry[];
}

export function groupedNavEntriesFor(role: AppRoleName | null): NavBand[] {
  const entries = navEntriesFor(role);
  return NAV_GROUPS.map((g) => ({ id: g.id, label: g.label, entries: entries.filter((e) => e.group === g.id) })).filter(
    (band) => band.entries.length > 0,
  );
}

/** Lit on the row's prefix or beneath it; /pipelines lights nothing. */
export function isNavActive(entry: NavEntry, pathname: string): boolean {
  return [entry.match, ...(entry.alsoMatch ?? [])].some((p) => pathname === p || pathname.startsWith(`${p}/`));
}
