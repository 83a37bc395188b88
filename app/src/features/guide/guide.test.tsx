import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { BUNDLED_SHORT_SHA, NOT_IN_SHELL_ERROR, buildNav, buildSearchIndex, bundledIndex, type LibraryState } from '@/lib/library';
import { FullGuideView } from './FullGuide';
import { GUIDE_CONTENT } from './content';
import { GUIDE_READING_ORDER, linksIn, resolveGuideHref, roleLandingNote, searchGuide } from './model';

describe('resolveGuideHref', () => {
  it.each([
    ['/guide', { kind: 'section', id: 'welcome' }],
    ['/guide/sign-in', { kind: 'section', id: 'sign-in' }],
    ['/library/docs/11-pipeline.md', { kind: 'route', path: '/library/docs/11-pipeline.md' }],
    ['https://example.com', { kind: 'external', href: 'https://example.com' }],
    ['/guide/nope', { kind: 'dead', href: '/guide/nope', reason: 'There is no “nope” section in this guide.' }],
    ['11-pipeline.md', { kind: 'dead', href: '11-pipeline.md', reason: 'Guide links are absolute app addresses — a relative path has nothing to resolve against.' }],
    ['#steps', { kind: 'dead', href: '#steps', reason: 'Guide links are absolute app addresses — a relative path has nothing to resolve against.' }],
    ['javascript:x', { kind: 'dead', href: 'javascript:x', reason: 'The app can only open http, https, mailto and tel links — not javascript:.' }],
    ['  ', { kind: 'dead', href: '', reason: 'The link has no destination.' }],
  ])('%s', (href, expected) => {
    expect(resolveGuideHref(href)).toEqual(expected);
  });

  it('finds every link of the quickstart bodies a home', () => {
    for (const section of GUIDE_CONTENT) {
      for (const href of linksIn(section.body)) expect(resolveGuideHref(href).kind, `${section.id}: ${href}`).not.toBe('dead');
    }
    expect(linksIn(GUIDE_CONTENT.find((s) => s.id === 'welcome')!.body)).toEqual(
      expect.arrayContaining(['/pipeline', '/briefs', '/evidence', '/library', '/guide/sign-in']),
    );
  });
});

describe('the quickstart', () => {
  it('reads in its editorial order', () => {
    expect(GUIDE_READING_ORDER.map((s) => s.id)).toEqual(['welcome', 'sign-in', 'connect-repo']);
  });

  it('searches by word prefix, every word needed', () => {
    expect(searchGuide('brie').map((h) => h.section.id)).toContain('welcome');
    expect(searchGuide('ief')).toEqual([]);
    expect(searchGuide('clone missing').map((h) => h.section.id)).toEqual(['connect-repo']);
    expect(searchGuide('  ')).toEqual([]);
    const [top] = searchGuide('signing');
    expect(top!.section.id).toBe('sign-in');
    expect(top!.snippet.length).toBeLessThanOrEqual(160);
  });

  it.each([
    ['cm', 'The Client Manager’s day'],
    ['dev', 'The developer’s day'],
    ['release_manager', 'The Release Manager’s day'],
    ['owner', 'The owner’s day'],
    ['qa', 'The Client Manager’s day'],
    ['contractor', 'The Client Manager’s day'],
    [null, 'The Client Manager’s day'],
  ] as const)('points %s at %s', (role, heading) => {
    expect(roleLandingNote(role).heading).toBe(heading);
  });
});

describe('FullGuideView', () => {
  const ready: LibraryState = {
    status: 'ready',
    path: 'bundled',
    index: bundledIndex,
    nav: buildNav(bundledIndex.entries),
    search: buildSearchIndex(bundledIndex.entries),
  };

  it('renders docs/13 from the built-in copy with no repository set', () => {
    render(<FullGuideView state={ready} />);
    expect(screen.getByText(`bundled copy · ${BUNDLED_SHORT_SHA}`)).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'The Client Manager’s day' })).toBeTruthy();
  });

  const clone = (shortSha: string | null): LibraryState =>
    ({ ...ready, path: '/home/dev/tolvaran-plim', index: { ...bundledIndex, head: { ...bundledIndex.head, source: 'LOOSE_REF', branch: 'main', shortSha } } }) as LibraryState;

  it.each<[string, LibraryState | undefined, string]>([
    ['in flight', undefined, 'reading…'],
    ['unconfigured', { status: 'unconfigured' }, 'no repo connected'],
    ['unavailable', { status: 'unavailable', path: '/p', error: NOT_IN_SHELL_ERROR }, 'your clone · desktop app only'],
    ['invalid', { status: 'invalid', path: '/p', error: NOT_IN_SHELL_ERROR }, 'your clone · path refused'],
    ['the built-in copy', ready, `bundled copy · ${BUNDLED_SHORT_SHA}`],
    ['a clone', clone('4f2a9c1'), 'your clone · 4f2a9c1'],
    ['a clone with no commit yet', clone(null), 'your clone'],
  ])('says where the full guide comes from: %s', (_, state, note) => {
    render(<FullGuideView state={state} />);
    const heading = screen.getByRole('heading', { name: 'The full guide' });
    expect(heading.nextElementSibling?.textContent).toBe(note);
  });

  it.each<[string, LibraryState | undefined, RegExp]>([
    ['in flight', undefined, /^$/],
    ['unconfigured', { status: 'unconfigured' }, /Connect your repo/],
    ['unavailable', { status: 'unavailable', path: '/p', error: NOT_IN_SHELL_ERROR }, /no file system/],
    ['invalid', { status: 'invalid', path: '/p', error: NOT_IN_SHELL_ERROR }, /did not validate/],
    ['ready without the document', { ...ready, index: { ...bundledIndex, entries: [] } } as LibraryState, /git pull/],
  ])('%s', (_, state, text) => {
    const { container } = render(<FullGuideView state={state} />);
    expect(screen.getByRole('heading', { name: 'The full guide' })).toBeTruthy();
    expect(container.querySelector('p')?.textContent ?? '').toMatch(text);
  });
});
