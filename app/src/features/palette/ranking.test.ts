// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { flattenBuckets, groupCommands, queryTokens, rankCommands, scoreCommand } from './ranking';
import { command } from './testing';

const ADVANCE = command({ id: 'adv', title: 'Advance stage', group: 'This project' });
const SCATTERED = command({ id: 'scatter', title: 'a-d-v scattered long title here' });
const PIPELINE = command({ id: 'nav:/pipeline', title: 'Pipeline', keywords: ['board', 'stages', 'kanban'] });
const BOARD_TITLE = command({ id: 'board', title: 'Board of things' });
const NEW_BRIEF = command({ id: 'new:brief', title: 'New brief', group: 'New' });

describe('queryTokens', () => {
  it('lower-cases and splits on runs of white space, dropping empty pieces', () => {
    expect(queryTokens('  New\t  BRIEF \n')).toEqual(['new', 'brief']);
    expect(queryTokens('   ')).toEqual([]);
  });
});

describe('scoreCommand', () => {
  // Brevity bonus: 24 minus the title's length when positive.
  const bonus = (title: string) => Math.max(0, 24 - title.length);
  it.each([
    ['title prefix', command({ id: 'a', title: 'Settings' }), ['set'], 1000 + bonus('Settings')],
    ['word start after a space', command({ id: 'a', title: 'Open the brief' }), ['brief'], 700 + bonus('Open the brief')],
    ['word start after "·"', command({ id: 'a', title: 'Acme·launch' }), ['launch'], 700 + bonus('Acme·launch')],
    ['word start after "§"', command({ id: 'a', title: 'Brief §6 assets' }), ['6'], 700 + bonus('Brief §6 assets')],
    ['inside the title', command({ id: 'a', title: 'Settings' }), ['tin'], 420 + bonus('Settings')],
    ['keyword word start', command({ id: 'a', title: 'Pipeline', keywords: ['new kanban'] }), ['kan'], 260 + bonus('Pipeline')],
    ['keyword contains', command({ id: 'a', title: 'Pipeline', keywords: ['kanban'] }), ['nba'], 120 + bonus('Pipeline')],
    ['subtitle contains', command({ id: 'a', title: 'Pipeline', subtitle: 'Seven stages' }), ['seven'], 90 + bonus('Pipeline')],
    // "nb" in "new brief": n at 0, b at 4, gap 3 -> 160 - 18.
    ['subsequence', NEW_BRIEF, ['nb'], 142 + bonus('New brief')],
  ])('%s', (_name, cmd, tokens, score) => {
    expect(scoreCommand(cmd, tokens)).toBe(score);
  });

  it('caps the subsequence deduction at 120, so a long gap still scores 40', () => {
    const cmd = command({ id: 'a', title: `a${'x'.repeat(60)}z and more padding` });
    expect(scoreCommand(cmd, ['az'])).toBe(40);
  });

  it('scores 0 with no tokens, and nothing when one token misses', () => {
    expect(scoreCommand(NEW_BRIEF, [])).toBe(0);
    expect(scoreCommand(NEW_BRIEF, ['new', 'qqq'])).toBeNull();
  });

  it('takes the mean of the tokens, so two words are not worth twice one', () => {
    // "new" prefix 1000, "brief" word 700.
    expect(scoreCommand(NEW_BRIEF, ['new', 'brief'])).toBe(850 + bonus('New brief'));
  });
});

describe('rankCommands', () => {
  it('ranks a prefix above a scattered subsequence', () => {
    expect(rankCommands([SCATTERED, ADVANCE], 'adv').map((c) => c.id)).toEqual(['adv', 'scatter']);
  });

  it('finds the board through a keyword, below a title that begins with the word', () => {
    expect(rankCommands([PIPELINE], 'board').map((c) => c.id)).toEqual(['nav:/pipeline']);
    expect(rankCommands([PIPELINE, BOARD_TITLE], 'board').map((c) => c.id)).toEqual(['board', 'nav:/pipeline']);
  });

  it('finds "New brief" from "nb", and gives nothing for a two-word query with one miss', () => {
    expect(rankCommands([ADVANCE, NEW_BRIEF], 'nb').map((c) => c.id)).toEqual(['new:brief']);
    expect(rankCommands([ADVANCE, NEW_BRIEF, PIPELINE], 'zzz qqq')).toEqual([]);
    expect(rankCommands([ADVANCE, NEW_BRIEF, PIPELINE], 'new qqq')).toEqual([]);
  });

  it('counts recency only while nothing is typed', () => {
    const a = command({ id: 'a', title: 'Alpha' });
    const b = command({ id: 'b', title: 'Alps' });
    const c = command({ id: 'c', title: 'Alto' });
    const recents = ['c', 'b'];
    expect(rankCommands([a, b, c], '', { recents }).map((x) => x.id)).toEqual(['c', 'b', 'a']);
    // "al" is a prefix of all three; ties keep the registry's order and "Alps"/"Alto" win on brevity.
    expect(rankCommands([a, b, c], 'al', { recents }).map((x) => x.id)).toEqual(['b', 'c', 'a']);
  });

  it('keeps the registry order on ties and cuts at the limit', () => {
    const many = Array.from({ length: 50 }, (_, i) => command({ id: `c${i}`, title: 'Same' }));
    const ranked = rankCommands(many, '');
    expect(ranked).toHaveLength(40);
    expect(ranked.map((c) => c.id)).toEqual(many.slice(0, 40).map((c) => c.id));
    expect(rankCommands(many, 'same', { limit: 3 }).map((c) => c.id)).toEqual(['c0', 'c1', 'c2']);
  });
});

describe('groupCommands and flattenBuckets', () => {
  it('buckets in the fixed group order whatever the rank order, dropping empty groups', () => {
    const app = command({ id: 'app', title: 'Check', group: 'App' });
    const go = command({ id: 'go', title: 'Home', group: 'Go to' });
    const here = command({ id: 'here', title: 'Open X', group: 'This project' });
    const go2 = command({ id: 'go2', title: 'Pipeline', group: 'Go to' });
    const buckets = groupCommands([app, go2, here, go]);
    expect(buckets.map((b) => b.group)).toEqual(['This project', 'Go to', 'App']);
    expect(buckets[1]!.commands.map((c) => c.id)).toEqual(['go2', 'go']);
    expect(flattenBuckets(buckets).map((c) => c.id)).toEqual(['here', 'go2', 'go', 'app']);
  });
});
