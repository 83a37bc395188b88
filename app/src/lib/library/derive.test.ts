// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  buildNav,
  bundledHead,
  buildSearchIndex,
  createSlugger,
  defaultDocPath,
  freshness,
  groupHits,
  libraryHref,
  navLabel,
  pathFromSplat,
  resolveLibraryHref,
  searchLibrary,
  slugHeadings,
  snippetFor,
  tokenize,
  type LibraryEntry,
  type RepoHead,
} from './index';

function entry(path: string, over: Partial<LibraryEntry> = {}): LibraryEntry {
  const section = (['docs', 'skills', 'lessons', 'templates'].find((s) => path.startsWith(`${s}/`)) ?? 'root') as LibraryEntry['section'];
  return { path, section, title: path, description: null, headings: [], text: '', bytes: 0, ...over };
}

describe('resolveLibraryHref', () => {
  const from = 'docs/00-start-here.md';
  it.each([
    ['12-brief-standard.md', { kind: 'doc', path: 'docs/12-brief-standard.md', hash: null }],
    ['../templates/brief.md', { kind: 'doc', path: 'templates/brief.md', hash: null }],
    ['/docs/11-pipeline.md', { kind: 'doc', path: 'docs/11-pipeline.md', hash: null }],
    ['11-pipeline.md?plain=1#3-evidence', { kind: 'doc', path: 'docs/11-pipeline.md', hash: '3-evidence' }],
    ['./My%20Notes.MD', { kind: 'doc', path: 'docs/My Notes.MD', hash: null }],
    ['../scripts/deploy.sh', { kind: 'file', path: 'scripts/deploy.sh' }],
    ['img/logo.png', { kind: 'file', path: 'docs/img/logo.png' }],
    ['#why-1', { kind: 'anchor', hash: 'why-1' }],
    ['?x=1#top', { kind: 'anchor', hash: 'top' }],
    ['https://example.com/a', { kind: 'external', href: 'https://example.com/a', scheme: 'https' }],
    ['MAILTO:cm@example.com', { kind: 'external', href: 'MAILTO:cm@example.com', scheme: 'mailto' }],
  ])('%s', (href, expected) => {
    expect(resolveLibraryHref(href, from)).toEqual(expected);
  });

  it.each([
    ['', 'The link has no destination.'],
    ['#', 'The link has no destination.'],
    ['javascript:alert(1)', 'The app can only open http, https, mailto and tel links — not javascript:.'],
    ['file:///etc/passwd', 'The app can only open http, https, mailto and tel links — not file:.'],
    ['//evil.example/x.md', 'Protocol-relative links are not followed.'],
    ['../../x.md', 'That path points outside the repo, so the Library will not follow it.'],
    ['..%2F..%2Fx.md', 'That path points outside the repo, so the Library will not follow it.'],
    ['..%5C..%5Cx.md', 'That path points outside the repo, so the Library will not follow it.'],
    ['a%00.md', 'That path points outside the repo, so the Library will not follow it.'],
  ])('refuses %j', (href, reason) => {
    expect(resolveLibraryHref(href, from)).toMatchObject({ kind: 'unresolvable', reason });
  });

  it('resolves from a root document against the root', () => {
    expect(resolveLibraryHref('docs/02-stack.md', 'README.md')).toEqual({ kind: 'doc', path: 'docs/02-stack.md', hash: null });
  });
});

describe('addresses', () => {
  it.each([
    [undefined, null],
    ['', null],
    ['docs/./x/../11-pipeline.md/', 'docs/11-pipeline.md'],
    ['docs/My%20Notes.md', 'docs/My Notes.md'],
    ['docs/..%2F..%2Fetc/passwd', null],
    ['docs%2F..%2F..%2Fx', null],
    ['docs/a%00b.md', null],
    ['../../etc', null],
  ])('pathFromSplat(%j) = %j', (splat, expected) => {
    expect(pathFromSplat(splat)).toBe(expected);
  });

  it('builds hash addresses with the anchor parameter', () => {
    expect(libraryHref('docs/11-pipeline.md')).toBe('#/library/docs/11-pipeline.md');
    expect(libraryHref('docs/a.md', 'why it & more')).toBe('#/library/docs/a.md?h=why%20it%20%26%20more');
  });
});

describe('navigation', () => {
  const entries = [
    entry('CHANGELOG.md'),
    entry('NOTES.md'),
    entry('README.md'),
    entry('docs/10-legal.md'),
    entry('docs/2-stack.md'),
    entry('docs/appendix.md'),
    entry('docs/00-start-here.md', { title: 'Start here' }),
    entry('skills/tr-brief/SKILL.md'),
    entry('skills/qa/checks/run.md'),
    entry('lessons/zebra.md'),
    entry('lessons/apple.md'),
  ];

  it('groups by section in order, docs by ordinal, root by its fixed order', () => {
    const nav = buildNav(entries);
    expect(nav.map((g) => [g.label, g.items.map((i) => i.label)])).toEqual([
      ['Docs', ['start-here', 'stack', 'legal', 'appendix']],
      ['Skills', ['qa/run', 'tr-brief']],
      ['Lessons', ['apple', 'zebra']],
      ['Repo', ['README', 'CHANGELOG', 'NOTES']],
    ]);
    expect(nav[0]!.items.map((i) => i.ordinal)).toEqual(['00', '2', '10', null]);
    expect(nav[1]!.items.every((i) => i.ordinal === null)).toBe(true);
  });

  it('labels skills by their folder', () => {
    expect(navLabel('skills/tr-brief/skill.md')).toBe('tr-brief');
    expect(navLabel('skills/top.md')).toBe('top');
  });

  it.each([
    [entries, 'docs/00-start-here.md'],
    [[entry('lessons/a.md'), entry('README.md')], 'README.md'],
    [[entry('lessons/a.md')], 'lessons/a.md'],
    [[], null],
  ])('opens on the start of the handbook when there is one', (list, expected) => {
    expect(defaultDocPath(list)).toBe(expected);
  });
});

describe('slugs', () => {
  it('numbers repeats and names the empty slug', () => {
    expect(slugHeadings(['Why', 'Why', 'Why', '!!!', 'Ça  va — bien?', '  --Edge--  '].map((text) => ({ depth: 2, text })))).toEqual([
      'why',
      'why-1',
      'why-2',
      'section',
      'ça-va-bien',
      'edge',
    ]);
    const fresh = createSlugger();
    expect(fresh('Why')).toBe('why');
  });
});

describe('search', () => {
  const docs = [
    entry('docs/11-pipeline.md', {
      title: 'The pipeline',
      text: 'Stages move forward. The release-handoff is the evidence for stage six. Release handoff release handoff.',
    }),
    entry('docs/08-prelaunch-hardening.md', { title: 'Pre-launch hardening', text: 'Rotate every secret before release.' }),
    entry('skills/qa/SKILL.md', { title: 'Quality checks', text: 'Runs the qa review.' }),
    entry('lessons/qa-lessons.md', { title: 'Lessons', text: 'qa qa qa qa qa qa qa qa qa about qa.' }),
  ];
  const index = buildSearchIndex(docs);

  it('tokenizes hyphenated words whole and by part', () => {
    expect(tokenize('The release-handoff, a x --stage-6--')).toEqual(['the', 'release-handoff', 'release', 'handoff', 'stage-6', 'stage']);
  });

  it.each(['release-handoff', 'handoff', 'release-h'])('reaches the hyphenated word by %s', (query) => {
    expect(searchLibrary(index, query).map((h) => h.entry.path)).toContain('docs/11-pipeline.md');
  });

  it('scores exact tokens, and a prefix at 0.7 of its best token, never summed', () => {
    const exact = searchLibrary(index, 'rotate')[0]!;
    const prefix = searchLibrary(index, 'rota')[0]!;
    expect(exact.entry.path).toBe('docs/08-prelaunch-hardening.md');
    expect(exact.score).toBe(1);
    expect(prefix.score).toBeCloseTo(0.7);
  });

  it('needs every term, and gives phrase bonuses only from two terms', () => {
    expect(searchLibrary(index, 'release nowhere')).toEqual([]);
    const one = searchLibrary(index, 'handoff')[0]!;
    const two = searchLibrary(index, 'release handoff')[0]!;
    // "release handoff" occurs twice in the body: +6 each, and the terms' own scores.
    expect(two.score - (searchLibrary(index, 'release')[0]!.score + one.score)).toBe(12);
  });

  it('lifts a skill whose rail label is the query above documents that only mention it', () => {
    const hits = searchLibrary(index, 'qa');
    expect(hits[0]!.entry.path).toBe('skills/qa/SKILL.md');
    expect(groupHits(hits).map((g) => g.section)).toEqual(['skills', 'lessons']);
  });

  it('cuts a snippet around the first match', () => {
    const long = `${'word '.repeat(40)}## Heading\n\`\`\`\ncode block\n\`\`\`\nthe **needle** is here ${'tail '.repeat(40)}`;
    const snippet = snippetFor(long, ['needle']);
    expect(snippet.startsWith('…')).toBe(true);
    expect(snippet.endsWith('…')).toBe(true);
    expect(snippet).toContain('Heading the needle is here');
    expect(snippet).not.toContain('code block');
    expect(snippetFor('Short text.', ['absent'])).toBe('Short text.');
  });
});

describe('freshness', () => {
  const head = (over: Partial<RepoHead>): RepoHead => ({ branch: 'main', sha: null, shortSha: 'abc1234', detached: false, source: 'LOOSE_REF', ...over });
  it.each([
    [head({}), 'main @ abc1234', 'neutral'],
    [head({ source: 'PACKED_REF', branch: null }), 'HEAD @ abc1234', 'neutral'],
    [head({ source: 'DETACHED' }), 'detached @ abc1234', 'warn'],
    [head({ source: 'UNBORN', shortSha: null }), 'main @ no commits', 'warn'],
    [head({ source: 'UNREADABLE' }), 'version unknown', 'warn'],
    [head({ source: 'BUNDLED', shortSha: null }), 'bundled at unknown', 'neutral'],
  ])('%#: %s', (h, label, tone) => {
    expect(freshness(h)).toMatchObject({ label, tone });
  });

  it('names the revision of the copy this build compiled in', () => {
    expect(freshness(bundledHead).label).toMatch(/^bundled at [0-9a-f]{7}$/);
    expect(bundledHead.sha).toMatch(/^[0-9a-f]{40}$/);
    expect(bundledHead.sha?.startsWith(bundledHead.shortSha ?? '-')).toBe(true);
  });
});
