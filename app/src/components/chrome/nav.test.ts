// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { AppRoleName } from '@/lib/supabase';
import { ALL_NAV_ENTRIES, NAV_ENTRIES, groupedNavEntriesFor, isNavActive, navEntriesFor } from './nav';

const labels = (role: AppRoleName | null) => navEntriesFor(role).map((e) => e.label);
const DELIVERY = ['Home', 'Pipeline', 'Briefs', 'Evidence', 'Playbook', 'How to use', 'Settings'];

describe('rail rows per role', () => {
  it.each<[AppRoleName | null, string[]]>([
    [null, []],
    ['partner', ['Portal']],
    ['dev', DELIVERY],
    ['qa', DELIVERY],
    ['release_manager', DELIVERY],
    ['contractor', DELIVERY],
    ['cm', ALL_NAV_ENTRIES.map((e) => e.label).filter((l) => l !== 'Portal' && l !== 'Team')],
    ['owner', ALL_NAV_ENTRIES.map((e) => e.label).filter((l) => l !== 'Portal')],
  ])('%s', (role, want) => {
    expect(labels(role)).toEqual(want);
  });

  it('bands a partner under Work alone and drops empty bands', () => {
    expect(groupedNavEntriesFor('partner')).toEqual([{ id: 'work', label: 'Work', entries: [expect.objectContaining({ to: '/portal' })] }]);
    expect(groupedNavEntriesFor(null)).toEqual([]);
    expect(groupedNavEntriesFor('dev').map((b) => b.id)).toEqual(['work', 'reference', 'system']);
    expect(groupedNavEntriesFor('owner').map((b) => [b.id, b.label])).toEqual([
      ['work', 'Work'],
      ['studio', 'Studio'],
      ['reference', 'Knowledge'],
      ['system', null],
    ]);
  });

  it('keeps only ordinary staff ground in the palette list', () => {
    expect(NAV_ENTRIES.map((e) => e.label)).toEqual(['Pipeline', 'Briefs', 'Evidence', 'Playbook', 'How to use', 'Settings']);
  });
});

describe('isNavActive', () => {
  const row = (label: string) => ALL_NAV_ENTRIES.find((e) => e.label === label)!;
  it.each<[string, string, boolean]>([
    ['Pipeline', '/pipeline', true],
    ['Pipeline', '/projects/abc', true],
    ['Pipeline', '/projects', true],
    ['Pipeline', '/pipelines', false],
    ['Playbook', '/library/docs/12-brief-standard.md', true],
    ['Settings', '/settings', true],
    ['Home', '/homework', false],
    ['Briefs', '/projects/abc/brief', false],
  ])('%s on %s is %s', (label, path, lit) => {
    expect(isNavActive(row(label), path)).toBe(lit);
  });
});
