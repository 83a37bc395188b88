// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { AppRoleName } from '@/lib/supabase';
import {
  POLICY,
  ROLE_HOME,
  ROLE_LABELS,
  areaFor,
  can,
  confinedRedirect,
  holders,
  homeFor,
  mayVisit,
  ownerOnlySentence,
  type Capability,
} from './index';

const STAFF: AppRoleName[] = ['owner', 'cm', 'dev', 'qa', 'release_manager', 'contractor'];
const WORKERS: AppRoleName[] = ['dev', 'qa', 'release_manager', 'contractor'];
const ALL: AppRoleName[] = [...STAFF, 'partner'];

type Expect = 'stays' | '/home' | '/portal';

// One row per kind of address: the expected outcome for owner, cm, the four
// delivery roles and the partner. A null role always stays.
const CONFINEMENT: Array<[string, Expect, Expect, Expect, Expect]> = [
  ['/portal', '/home', '/home', '/home', 'stays'],
  ['/portal/projects/p1', '/home', '/home', '/home', 'stays'],
  ['/team', 'stays', '/home', '/home', '/portal'],
  ['/team/x', 'stays', '/home', '/home', '/portal'],
  ...['/economics', '/clients', '/clients/c1', '/costs', '/insights', '/brain', '/brain/slug', '/reference', '/audit', '/contracts', '/contracts/a1'].map(
    (p): [string, Expect, Expect, Expect, Expect] => [p, 'stays', 'stays', '/home', '/portal'],
  ),
  ['/home', 'stays', 'stays', 'stays', '/portal'],
  ...['/', '/pipeline', '/projects/abc', '/projects/abc/brief', '/briefs/new', '/evidence/p1', '/library/docs/x.md', '/guide/roles', '/settings', '/nowhere', '/portalx', '/teams', '/homework'].map(
    (p): [string, Expect, Expect, Expect, Expect] => [p, 'stays', 'stays', 'stays', '/portal'],
  ),
];

describe('confinedRedirect', () => {
  it.each(CONFINEMENT)('%s', (path, owner, cm, workers, partner) => {
    const want = (e: Expect) => (e === 'stays' ? null : e);
    expect(confinedRedirect('owner', path)).toBe(want(owner));
    expect(confinedRedirect('cm', path)).toBe(want(cm));
    for (const r of WORKERS) expect(confinedRedirect(r, path)).toBe(want(workers));
    expect(confinedRedirect('partner', path)).toBe(want(partner));
    expect(confinedRedirect(null, path)).toBeNull();
    for (const r of ALL) expect(mayVisit(r, path)).toBe(confinedRedirect(r, path) === null);
  });

  it('never redirects to an address that bounces the same role again', () => {
    for (const [path] of CONFINEMENT) {
      for (const r of ALL) {
        const to = confinedRedirect(r, path);
        if (to) expect(confinedRedirect(r, to)).toBeNull();
      }
    }
  });

  it('matches an area by whole segments', () => {
    expect(areaFor('/portal/a')?.prefix).toBe('/portal');
    expect(areaFor('/portalx')).toBeNull();
    expect(areaFor('/pipeline')).toBeNull();
  });
});

describe('homeFor', () => {
  it('sends staff home, the partner to the portal and an unknown role to the board', () => {
    for (const r of STAFF) expect(homeFor(r)).toBe('/home');
    expect(homeFor('partner')).toBe('/portal');
    expect(homeFor(null)).toBe('/pipeline');
    expect(Object.keys(ROLE_HOME).sort()).toEqual([...ALL].sort());
  });
});

describe('can', () => {
  it.each<[AppRoleName | null, Capability, boolean]>([
    ['partner', 'settings.write', false],
    ['partner', 'github.connect', false],
    ['partner', 'portal.view', true],
    ['owner', 'portal.view', false],
    ['cm', 'costs.manage', false],
    ['cm', 'costs.view', true],
    ['cm', 'team.manage', false],
    ['cm', 'audit.view', true],
    ['contractor', 'evidence.import', true],
    ['contractor', 'handoff.import', false],
    ['release_manager', 'handoff.import', true],
    ['release_manager', 'evidence.import', false],
    ['qa', 'qa.run', true],
    ['qa', 'repo.view', false],
    ['cm', 'repo.controls', false],
    ['dev', 'repo.controls', true],
  ])('%s %s is %s', (role, cap, allowed) => {
    expect(can(role, cap)).toBe(allowed);
  });

  it('refuses every capability to an unknown role', () => {
    expect(Object.keys(POLICY)).toHaveLength(24);
    for (const cap of Object.keys(POLICY) as Capability[]) expect(can(null, cap)).toBe(false);
  });

  it('lets the owner do everything but open the portal', () => {
    for (const cap of Object.keys(POLICY) as Capability[]) expect(can('owner', cap)).toBe(cap !== 'portal.view');
  });

  it('lists holders in role order', () => {
    expect(holders('qa.run').map((r) => ROLE_LABELS[r])).toEqual(['Owner', 'Developer', 'QA']);
    const order = Object.keys(ROLE_LABELS);
    for (const cap of Object.keys(POLICY) as Capability[]) {
      const idx = holders(cap).map((r) => order.indexOf(r));
      expect(idx).toEqual([...idx].sort((a, b) => a - b));
    }
  });
});

describe('ownerOnlySentence', () => {
  it('names the action and says reading stays open', () => {
    expect(ownerOnlySentence('Editing a cost')).toBe('Editing a cost is the owner’s. You can read everything on this screen.');
  });
});
