import { describe, expect, it } from 'vitest';
import { ALL_NAV_ENTRIES } from '@/components/chrome/nav';
import { ROUTE_PATHS } from '@/router/routes';
import type { AppRoleName } from '@/lib/supabase';
import { COMMAND_ICONS } from './icons';
import { COMMAND_GROUPS, COMMAND_KINDS, type Command } from './model';
import { buildCommands, EMPTY_SCOPE, LIBRARY_HIT_LIMIT, type PaletteFocus, type PaletteScope } from './registry';
import { paletteFocus } from './scope';

const PROJECTS = [
  { id: 'p1', name: 'Harbour app', clientName: 'Acme', stage: 5 },
  { id: 'p2', name: 'Kiosk', clientName: 'Bolt', stage: 1 },
];

const FULL: PaletteScope = {
  ...EMPTY_SCOPE,
  role: 'owner',
  projects: PROJECTS,
  clients: [{ id: 'c1', name: 'Acme Ltd', stage: 'Lead' }],
  briefs: [{ id: 'b1', projectName: 'Harbour app', clientName: 'Acme', version: '1.0', status: 'draft' }],
  contracts: [{ id: 'a1', title: 'Harbour app', counterparty: 'Acme', kindLabel: 'Client' }],
  costs: [
    { id: 'k1', name: 'Hosting', category: 'Infrastructure' },
    { id: 'k2', name: 'Hosting', category: null },
  ],
  team: [{ id: 'u1', name: 'Maya', roleLabel: 'Owner', email: null }],
  brainDocs: [{ slug: 'tone', title: 'Tone of voice', category: 'Writing' }],
};

const ids = (commands: Command[], group?: string) =>
  commands.filter((c) => group === undefined || c.group === group).map((c) => c.id);

function focusAt(stage: number, briefId: string | null = null): PaletteFocus {
  // With a brief: opened on that brief's own address after the editor cached its row.
  const route = briefId ? { briefId } : { projectId: 'p1' };
  return paletteFocus(route, [{ ...PROJECTS[0]!, stage }], briefId ? { id: briefId, project_id: 'p1' } : null)!;
}

function hasFunction(value: unknown): boolean {
  if (typeof value === 'function') return true;
  if (value && typeof value === 'object') return Object.values(value).some(hasFunction);
  return false;
}

describe('buildCommands', () => {
  it('offers "Go to" as the rail shows it to each role', () => {
    const counts: [AppRoleName | null, number][] = [
      ['owner', 16],
      ['cm', 15],
      ['dev', 7],
      ['qa', 7],
      ['release_manager', 7],
      ['contractor', 7],
      ['partner', 1],
      [null, 6],
    ];
    for (const [role, n] of counts) expect(ids(buildCommands({ ...EMPTY_SCOPE, role }), 'Go to'), String(role)).toHaveLength(n);
    expect(ids(buildCommands({ ...EMPTY_SCOPE, role: null }), 'Go to')).toEqual([
      'nav:/pipeline',
      'nav:/briefs',
      'nav:/evidence',
      'nav:/library',
      'nav:/guide',
      'nav:/settings',
    ]);
    const pipeline = buildCommands(EMPTY_SCOPE).find((c) => c.id === 'nav:/pipeline')!;
    expect(pipeline).toMatchObject({ title: 'Pipeline', icon: 'columns', keywords: ['board', 'stages', 'kanban', 'projects', 'columns'] });
  });

  it('leaves a partner only the portal', () => {
    expect(ids(buildCommands({ ...FULL, role: 'partner', focus: focusAt(3) }))).toEqual(['nav:/portal']);
  });

  it('keeps a developer out of every area it could not open', () => {
    const groups = new Set(buildCommands({ ...FULL, role: 'dev' }).map((c) => c.group));
    expect([...groups]).toEqual(['Go to', 'New', 'Projects', 'Briefs', 'App', 'How to use']);
    const cm = new Set(buildCommands({ ...FULL, role: 'cm' }).map((c) => c.group));
    expect(cm.has('Team')).toBe(false);
    expect(cm.has('Clients') && cm.has('Contracts') && cm.has('Costs') && cm.has('Knowledge base')).toBe(true);
  });

  it('offers Advance at stages 1 to 6 and Send back at 2, 3, 5 and 6', () => {
    for (let stage = 1; stage <= 7; stage++) {
      const here = ids(buildCommands({ ...FULL, focus: focusAt(stage) }), 'This project');
      const moves = here.filter((id) => id.endsWith(':advance') || id.endsWith(':bounce'));
      const want = [...(stage <= 6 ? ['project:p1:advance'] : []), ...([2, 3, 5, 6].includes(stage) ? ['project:p1:bounce'] : [])];
      expect(moves, `stage ${stage}`).toEqual(want);
      expect(here.slice(0, 4)).toEqual(['project:p1:open', 'project:p1:brief', 'project:p1:evidence', 'project:p1:history']);
    }
    const advance = buildCommands({ ...FULL, focus: focusAt(5) }).find((c) => c.id === 'project:p1:advance')!;
    expect(advance.target).toEqual({ to: '/projects/$projectId', params: { projectId: 'p1' }, search: { focus: 'advance' } });
  });

  it('leaves the focused project out of "Projects"', () => {
    expect(ids(buildCommands({ ...FULL, focus: focusAt(5) }), 'Projects')).toEqual(['project:p2']);
    expect(ids(buildCommands(FULL), 'Projects')).toEqual(['project:p1', 'project:p2']);
  });

  it('targets the brief itself when its row is cached, else the project’s brief address', () => {
    const brief = (focus: PaletteFocus) => buildCommands({ ...FULL, focus }).find((c) => c.id === 'project:p1:brief')!.target;
    expect(brief(focusAt(2, 'b9'))).toEqual({ to: '/briefs/$briefId', params: { briefId: 'b9' } });
    expect(brief(focusAt(2))).toEqual({ to: '/projects/$projectId/brief', params: { projectId: 'p1' } });
  });

  it('makes two costs of one name two rows, both to the costs screen', () => {
    const costs = buildCommands(FULL).filter((c) => c.group === 'Costs');
    expect(costs.map((c) => [c.id, c.title, c.subtitle, c.target.to])).toEqual([
      ['cost:k1', 'Hosting', 'Infrastructure', '/costs'],
      ['cost:k2', 'Hosting', undefined, '/costs'],
    ]);
    expect(costs[1]!.keywords).toEqual(['cost', 'expense', '']);
  });

  it('prints a brief’s stored version as the briefs screens do: its numbers, or the text as stored', () => {
    const subtitles = (versions: string[]) =>
      buildCommands({ ...FULL, briefs: versions.map((version, i) => ({ ...FULL.briefs[0]!, id: `b${i}`, version })) })
        .filter((c) => c.group === 'Briefs')
        .map((c) => c.subtitle);
    expect(subtitles(['v01.02', '1.01', 'abc'])).toEqual(['Acme · v1.2 · draft', 'Acme · v1.1 · draft', 'Acme · abc · draft']);
  });

  it('builds each record family’s title, subtitle, keywords and target', () => {
    const all = buildCommands({ ...FULL, focus: focusAt(5) });
    const pick = (id: string) => {
      const c = all.find((x) => x.id === id)!;
      return { kind: c.kind, title: c.title, subtitle: c.subtitle, keywords: c.keywords, target: c.target };
    };
    expect(pick('project:p1:open')).toEqual({
      kind: 'navigate',
      title: 'Open Harbour app',
      subtitle: 'Acme · stage 5',
      keywords: ['project', 'detail', 'stage', 'gate', 'Acme'],
      target: { to: '/projects/$projectId', params: { projectId: 'p1' } },
    });
    expect(pick('project:p2')).toEqual({
      kind: 'navigate',
      title: 'Kiosk',
      subtitle: 'Bolt · stage 1',
      keywords: ['Bolt', 'stage 1'],
      target: { to: '/projects/$projectId', params: { projectId: 'p2' } },
    });
    expect(pick('client:c1')).toMatchObject({ title: 'Acme Ltd', subtitle: 'Lead', keywords: ['client', 'Lead'], target: { to: '/clients/$clientId', params: { clientId: 'c1' } } });
    expect(pick('brief:b1')).toMatchObject({ kind: 'open', subtitle: 'Acme · v1.0 · draft', keywords: ['brief', 'Acme', 'draft'], target: { to: '/briefs/$briefId', params: { briefId: 'b1' } } });
    expect(pick('contract:a1')).toMatchObject({ kind: 'open', subtitle: 'Client · Acme', keywords: ['contract', 'Client', 'Acme'], target: { to: '/contracts/$agreementId', params: { agreementId: 'a1' } } });
    expect(pick('team:u1')).toMatchObject({ subtitle: 'Owner', keywords: ['team', 'member', 'Owner', ''], target: { to: '/team' } });
    expect(pick('brain:tone')).toMatchObject({ kind: 'open', subtitle: 'Writing', keywords: ['knowledge base', 'brain', 'Writing'], target: { to: '/brain/$slug', params: { slug: 'tone' } } });
    expect(pick('new:project').target).toEqual({ to: '/pipeline', search: { new: 'project' } });
    expect(pick('app:updates').target).toEqual({ to: '/settings', search: { focus: 'updates' } });
  });

  it('is plain data in group order, every id unique, every target a declared route', () => {
    const all = buildCommands({ ...FULL, focus: focusAt(5) });
    expect(new Set(all.map((c) => c.id)).size).toBe(all.length);
    const order = all.map((c) => COMMAND_GROUPS.indexOf(c.group));
    expect(order).toEqual([...order].sort((a, b) => a - b));
    for (const c of all) {
      expect(hasFunction(c), c.id).toBe(false);
      expect(ROUTE_PATHS, c.id).toContain(c.target.to);
      expect(COMMAND_KINDS).toContain(c.kind);
      expect(COMMAND_ICONS[c.icon], c.id).toBeDefined();
    }
  });

  it('shows each rail row with the rail’s own icon', () => {
    const all = buildCommands({ ...EMPTY_SCOPE, role: 'owner' });
    for (const entry of ALL_NAV_ENTRIES.filter((e) => e.to !== '/portal')) {
      const c = all.find((x) => x.id === `nav:${entry.to}`)!;
      expect(COMMAND_ICONS[c.icon], entry.to).toBe(entry.icon);
    }
  });
});

describe('paletteFocus', () => {
  it('needs the project in the loaded list', () => {
    expect(paletteFocus({ projectId: 'p1' }, [], null)).toBeNull();
    expect(paletteFocus({ projectId: 'zz' }, PROJECTS, null)).toBeNull();
    expect(paletteFocus({}, PROJECTS, null)).toBeNull();
  });

  it('finds the project of a brief address from the cached brief row, and nothing without one', () => {
    const focus = paletteFocus({ briefId: 'b1' }, PROJECTS, { id: 'b1', project_id: 'p2' });
    expect(focus).toMatchObject({ id: 'p2', briefId: 'b1', canAdvance: true, canBounce: false });
    expect(paletteFocus({ briefId: 'b1' }, PROJECTS, null)).toBeNull();
  });
});

describe('the Playbook and How to use families', () => {
  it('offers Playbook documents matching the typed words, and the quickstart sections', async () => {
    const { buildSearchIndex, bundledEntries } = await import('@/lib/library');
    const scope = { ...EMPTY_SCOPE, role: 'cm' as const, playbook: buildSearchIndex(bundledEntries) };
    const hits = buildCommands(scope, 'rotation').filter((c) => c.group === 'Playbook');
    expect(hits.length).toBeGreaterThan(0);
    expect(hits.length).toBeLessThanOrEqual(LIBRARY_HIT_LIMIT);
    expect(hits.map((c) => c.target)).toContainEqual({ to: '/library/$', params: { _splat: 'docs/08-prelaunch-hardening.md' } });
    expect(buildCommands(scope, '').some((c) => c.group === 'Playbook')).toBe(false);
    expect(buildCommands(scope).filter((c) => c.group === 'How to use').map((c) => c.target.params)).toEqual([
      { sectionId: 'welcome' },
      { sectionId: 'sign-in' },
      { sectionId: 'connect-repo' },
    ]);
  });
});
