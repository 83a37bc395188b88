import { NAV_ENTRIES, navEntriesFor, type NavEntry } from '@/components/chrome/nav';
import { displayStoredVersion } from '@/lib/brief/version';
import { mayVisit } from '@/lib/roles';
import type { AppRoleName } from '@/lib/supabase';
import { navIconName } from './icons';
import type { Command } from './model';
import { GUIDE_READING_ORDER } from '@/features/guide/model';
import { LIBRARY_QUERY_KEY, searchLibrary, type SearchIndex } from '@/lib/library';

// Every command the palette can offer, as one pure function of what the
// application knows (the scope). Verbs ("Advance stage", "New project")
// navigate to the control on the screen that owns it; nothing here acts.

export interface PaletteProject {
  readonly id: string;
  readonly name: string;
  readonly clientName: string;
  /** 1 to 7. */
  readonly stage: number;
}

/** The project the palette was opened about. */
export interface PaletteFocus extends PaletteProject {
  /** The project's brief when known without a fetch. */
  readonly briefId: string | null;
  /** A forward move exists from its stage. */
  readonly canAdvance: boolean;
  /** A send-back exists from its stage. */
  readonly canBounce: boolean;
}

export interface PaletteClient {
  readonly id: string;
  readonly name: string;
  /** The stage's label, such as "Lead". */
  readonly stage: string;
}

export interface PaletteBrief {
  readonly id: string;
  readonly projectName: string;
  readonly clientName: string;
  readonly version: string;
  readonly status: string;
}

export interface PaletteContract {
  readonly id: string;
  readonly title: string;
  readonly counterparty: string;
  readonly kindLabel: string;
}

export interface PaletteCost {
  readonly id: string;
  readonly name: string;
  readonly category: string | null;
}

export interface PaletteTeamMember {
  readonly id: string;
  readonly name: string;
  readonly roleLabel: string;
  readonly email: string | null;
}

export interface PaletteDoc {
  readonly slug: string;
  readonly title: string;
  readonly category: string;
}

export interface PaletteScope {
  readonly projects: readonly PaletteProject[];
  readonly focus: PaletteFocus | null;
  /** Null while the session resolves. */
  readonly role: AppRoleName | null;
  readonly clients: readonly PaletteClient[];
  readonly briefs: readonly PaletteBrief[];
  readonly contracts: readonly PaletteContract[];
  readonly costs: readonly PaletteCost[];
  readonly team: readonly PaletteTeamMember[];
  readonly brainDocs: readonly PaletteDoc[];
  /** The loaded Library's search index, or null before it is read. */
  readonly playbook: SearchIndex | null;
}

export const EMPTY_SCOPE: PaletteScope = {
  projects: [],
  focus: null,
  role: null,
  clients: [],
  briefs: [],
  contracts: [],
  costs: [],
  team: [],
  brainDocs: [],
  playbook: null,
};

/** Playbook documents offered at most, and the cache key the playbook screen shares. */
export const LIBRARY_HIT_LIMIT = 5;
export { LIBRARY_QUERY_KEY };

const NAV_KEYWORDS: Readonly<Record<string, readonly string[]>> = {
  '/portal': ['partner', 'referrals', 'commission', 'my projects'],
  '/economics': ['money', 'margin', 'cost', 'burn', 'ledger', 'hours', 'metrics'],
  '/pipeline': ['board', 'stages', 'kanban', 'projects', 'columns'],
  '/briefs': ['brief', 'client', 'intake', 'spec'],
  '/evidence': ['qa', 'internal test', 'handoff', 'archive', 'reports'],
  '/library': ['plim', 'docs', 'skills', 'lessons', 'templates', 'handbook'],
  '/guide': ['help', 'guide', 'onboarding', 'how to use', 'getting started', 'manual'],
  '/settings': ['repo path', 'preferences', 'sign out', 'about', 'reduced motion'],
};

function projectSubtitle(p: PaletteProject): string {
  return `${p.clientName} · stage ${p.stage}`;
}

function thisProject(focus: PaletteFocus): Command[] {
  const id = focus.id;
  const params = { projectId: id };
  const onProject = (focusOn: string) => ({ to: '/projects/$projectId', params, search: { focus: focusOn } });
  const commands: Command[] = [
    {
      id: `project:${id}:open`,
      kind: 'navigate',
      group: 'This project',
      title: `Open ${focus.name}`,
      subtitle: projectSubtitle(focus),
      keywords: ['project', 'detail', 'stage', 'gate', focus.clientName],
      icon: 'branch',
      target: { to: '/projects/$projectId', params },
    },
    {
      id: `project:${id}:brief`,
      kind: 'open',
      group: 'This project',
      title: 'Open the brief',
      subtitle: focus.name,
      keywords: ['brief', 'lint', 'sign', 'amend', 'export'],
      icon: 'file',
      target: focus.briefId
        ? { to: '/briefs/$briefId', params: { briefId: focus.briefId } }
        : { to: '/projects/$projectId/brief', params },
    },
    {
      id: `project:${id}:evidence`,
      kind: 'open',
      group: 'This project',
      title: 'Open the evidence',
      subtitle: 'Internal test · QA report · release handoff',
      keywords: ['evidence', 'qa', 'internal test', 'handoff', 'import'],
      icon: 'clipboard-check',
      target: { to: '/evidence/$projectId', params },
    },
    {
      id: `project:${id}:history`,
      kind: 'open',
      group: 'This project',
      title: 'Open the stage history',
      subtitle: 'Every transition, with the evidence it carried',
      keywords: ['history', 'transitions', 'audit', 'trail'],
      icon: 'history',
      target: onProject('history'),
    },
  ];
  if (focus.canAdvance) {
    commands.push({
      id: `project:${id}:advance`,
      kind: 'navigate',
      group: 'This project',
      title: 'Advance stage',
      subtitle: 'Opens the gate on the project screen — never advances from here',
      keywords: ['advance', 'move', 'promote', 'next stage', 'gate'],
      icon: 'arrow-up-right',
      target: onProject('advance'),
    });
  }
  if (focus.canBounce) {
    commands.push({
      id: `project:${id}:bounce`,
      kind: 'navigate',
      group: 'This project',
      title: 'Send back a stage',
      subtitle: 'Opens the sanctioned send-backs on the project screen',
      keywords: ['bounce', 'send back', 'reject', 'return', 'regress'],
      icon: 'undo',
      target: onProject('bounce'),
    });
  }
  return commands;
}

function goTo(role: AppRoleName | null): Command[] {
  const entries: readonly NavEntry[] = role ? navEntriesFor(role) : NAV_ENTRIES;
  return entries.map((entry) => ({
    id: `nav:${entry.to}`,
    kind: 'navigate',
    group: 'Go to',
    title: entry.label,
    subtitle: entry.blurb,
    keywords: NAV_KEYWORDS[entry.to] ?? [],
    icon: navIconName(entry.icon),
    target: { to: entry.to },
  }));
}

const NEW_COMMANDS: readonly Command[] = [
  {
    id: 'new:brief',
    kind: 'navigate',
    group: 'New',
    title: 'New brief',
    subtitle: 'v1.0, as a draft you can leave and come back to',
    keywords: ['brief', 'draft', 'start', 'intake', 'client', 'create'],
    icon: 'file-plus',
    target: { to: '/briefs/new' },
  },
  {
    id: 'new:project',
    kind: 'navigate',
    group: 'New',
    title: 'New project',
    subtitle: 'Opens the board with the new-project dialog',
    keywords: ['project', 'create', 'board', 'stage 1', 'add'],
    icon: 'folder-plus',
    target: { to: '/pipeline', search: { new: 'project' } },
  },
];

const APP_COMMANDS: readonly Command[] = [
  {
    id: 'app:updates',
    kind: 'navigate',
    group: 'App',
    title: 'Check for updates',
    subtitle: 'Opens the Updates block in Settings — never installs from here',
    keywords: ['update', 'updates', 'upgrade', 'version', 'new version', 'release', 'latest', 'about'],
    icon: 'refresh',
    target: { to: '/settings', search: { focus: 'updates' } },
  },
];

function projects(scope: PaletteScope): Command[] {
  // The focused project already has its own group.
  return scope.projects
    .filter((p) => p.id !== scope.focus?.id)
    .map((p) => ({
      id: `project:${p.id}`,
      kind: 'navigate',
      group: 'Projects',
      title: p.name,
      subtitle: projectSubtitle(p),
      keywords: [p.clientName, `stage ${p.stage}`],
      icon: 'branch',
      target: { to: '/projects/$projectId', params: { projectId: p.id } },
    }));
}

function clients(scope: PaletteScope): Command[] {
  return scope.clients.map((c) => ({
    id: `client:${c.id}`,
    kind: 'navigate',
    group: 'Clients',
    title: c.name,
    subtitle: c.stage,
    keywords: ['client', c.stage],
    icon: 'building',
    target: { to: '/clients/$clientId', params: { clientId: c.id } },
  }));
}

function briefs(scope: PaletteScope): Command[] {
  return scope.briefs.map((b) => ({
    id: `brief:${b.id}`,
    kind: 'open',
    group: 'Briefs',
    title: b.projectName,
    subtitle: `${b.clientName} · ${displayStoredVersion(b.version)} · ${b.status}`,
    keywords: ['brief', b.clientName, b.status],
    icon: 'file',
    target: { to: '/briefs/$briefId', params: { briefId: b.id } },
  }));
}

function contracts(scope: PaletteScope): Command[] {
  return scope.contracts.map((c) => ({
    id: `contract:${c.id}`,
    kind: 'open',
    group: 'Contracts',
    title: c.title,
    subtitle: `${c.kindLabel} · ${c.counterparty}`,
    keywords: ['contract', c.kindLabel, c.counterparty],
    icon: 'file-signature',
    target: { to: '/contracts/$agreementId', params: { agreementId: c.id } },
  }));
}

function costs(scope: PaletteScope): Command[] {
  // A cost has no page of its own; the id keeps two costs of one name two rows.
  return scope.costs.map((c) => ({
    id: `cost:${c.id}`,
    kind: 'navigate',
    group: 'Costs',
    title: c.name,
    ...(c.category !== null ? { subtitle: c.category } : {}),
    keywords: ['cost', 'expense', c.category ?? ''],
    icon: 'receipt',
    target: { to: '/costs' },
  }));
}

function team(scope: PaletteScope): Command[] {
  return scope.team.map((m) => ({
    id: `team:${m.id}`,
    kind: 'navigate',
    group: 'Team',
    title: m.name,
    subtitle: m.roleLabel,
    keywords: ['team', 'member', m.roleLabel, m.email ?? ''],
    icon: 'user',
    target: { to: '/team' },
  }));
}

function brainDocs(scope: PaletteScope): Command[] {
  return scope.brainDocs.map((d) => ({
    id: `brain:${d.slug}`,
    kind: 'open',
    group: 'Knowledge base',
    title: d.title,
    subtitle: d.category,
    keywords: ['knowledge base', 'brain', d.category],
    icon: 'notebook',
    target: { to: '/brain/$slug', params: { slug: d.slug } },
  }));
}

/**
 * Every command, in family order, less those whose target the role may not
 * visit (judged on the parameterised path). A null role is allowed
 * everywhere, so a session still resolving keeps the staff baseline.
 */
// Documents of the Playbook that match the typed words, best first.
function playbook(scope: PaletteScope, query: string): Command[] {
  if (!scope.playbook || query.trim() === '') return [];
  return searchLibrary(scope.playbook, query, LIBRARY_HIT_LIMIT).map(({ entry }) => ({
    id: `library:${entry.path}`,
    kind: 'open',
    group: 'Playbook',
    title: entry.title,
    subtitle: entry.path,
    keywords: ['playbook', 'plim', entry.section],
    icon: 'library',
    target: { to: '/library/$', params: { _splat: entry.path } },
  }));
}

function guideSections(): Command[] {
  return GUIDE_READING_ORDER.map((section) => ({
    id: `guide:${section.id}`,
    kind: 'open',
    group: 'How to use',
    title: section.title,
    subtitle: section.blurb,
    keywords: ['how to use', 'guide', 'help'],
    icon: 'compass',
    target: { to: '/guide/$sectionId', params: { sectionId: section.id } },
  }));
}

// Of the families only the playbook's reads the query: it is a search of the documents' words.
export function buildCommands(scope: PaletteScope, query = ''): Command[] {
  const all: Command[] = [
    ...(scope.focus ? thisProject(scope.focus) : []),
    ...goTo(scope.role),
    ...NEW_COMMANDS,
    ...projects(scope),
    ...clients(scope),
    ...briefs(scope),
    ...contracts(scope),
    ...costs(scope),
    ...team(scope),
    ...brainDocs(scope),
    ...playbook(scope, query),
    ...APP_COMMANDS,
    ...guideSections(),
  ];
  return all.filter((c) => mayVisit(scope.role, c.target.to));
}
