import { describe, expect, it } from 'vitest';
import { GO_TARGETS, INITIAL_SHORTCUT_STATE, isTypingTarget, reduceShortcut, SHORTCUT_GROUPS, type ShortcutState } from './model';

const key = (k: string, mods: { metaKey?: boolean; ctrlKey?: boolean; altKey?: boolean } = {}) => ({
  key: k,
  metaKey: false,
  ctrlKey: false,
  altKey: false,
  ...mods,
});

/** Folds key presses through the reducer, collecting the outcomes. */
function fold(presses: ReturnType<typeof key>[], start: ShortcutState = INITIAL_SHORTCUT_STATE) {
  let state = start;
  const outcomes = presses.map((p) => {
    const next = reduceShortcut(state, p);
    state = next.state;
    return next.outcome;
  });
  return { state, outcomes };
}

describe('reduceShortcut', () => {
  it.each([
    ['g then h jumps home', [key('g'), key('h')], [{ kind: 'none' }, { kind: 'go', to: '/home' }]],
    ['G then P compares lower-cased', [key('G'), key('P')], [{ kind: 'none' }, { kind: 'go', to: '/pipeline' }]],
    ['g then x spends the chord', [key('g'), key('x'), key('h')], [{ kind: 'none' }, { kind: 'none' }, { kind: 'none' }]],
    ['g then g ends the chord', [key('g'), key('g'), key('h')], [{ kind: 'none' }, { kind: 'none' }, { kind: 'none' }]],
    ['g then ? only ends the chord', [key('g'), key('?')], [{ kind: 'none' }, { kind: 'none' }]],
    ['? opens the list', [key('?')], [{ kind: 'help' }]],
    ['Cmd+G starts nothing', [key('g', { metaKey: true }), key('h')], [{ kind: 'none' }, { kind: 'none' }]],
    ['Ctrl+G starts nothing', [key('g', { ctrlKey: true }), key('h')], [{ kind: 'none' }, { kind: 'none' }]],
    ['Alt+G starts nothing', [key('g', { altKey: true }), key('h')], [{ kind: 'none' }, { kind: 'none' }]],
    ['g then Cmd+H ends the chord', [key('g'), key('h', { metaKey: true }), key('h')], [{ kind: 'none' }, { kind: 'none' }, { kind: 'none' }]],
    ['Ctrl+? is not the list', [key('?', { ctrlKey: true })], [{ kind: 'none' }]],
    ['a plain letter is nothing', [key('h')], [{ kind: 'none' }]],
  ])('%s', (_name, presses, outcomes) => {
    expect(fold(presses).outcomes).toEqual(outcomes);
  });

  it('leaves "g" pending after a lone g and idle after anything else', () => {
    expect(fold([key('g')]).state).toEqual({ pending: 'g' });
    expect(fold([key('g'), key('s')]).state).toEqual(INITIAL_SHORTCUT_STATE);
    expect(fold([key('constructor')], { pending: 'g' }).outcomes).toEqual([{ kind: 'none' }]);
  });
});

describe('isTypingTarget', () => {
  it.each([
    ['an input', () => document.createElement('input'), true],
    ['a text area', () => document.createElement('textarea'), true],
    ['a select', () => document.createElement('select'), true],
    ['a button', () => document.createElement('button'), false],
    ['no target', () => null, false],
    ['the window', () => window, false],
  ])('%s', (_name, make, want) => {
    expect(isTypingTarget(make())).toBe(want);
  });

  it('counts a content-editable region', () => {
    const div = document.createElement('div');
    div.contentEditable = 'true';
    document.body.append(div);
    // jsdom does not derive isContentEditable from the attribute.
    Object.defineProperty(div, 'isContentEditable', { value: true });
    expect(isTypingTarget(div)).toBe(true);
    div.remove();
  });
});

describe('SHORTCUT_GROUPS', () => {
  it('has a "Jump to" row for every jump and a jump for every row', () => {
    const jumps = SHORTCUT_GROUPS.find((g) => g.title === 'Jump to')!.rows;
    const fromRows = jumps.map((r) => {
      expect(r.join).toBe('then');
      expect(r.combos[0]).toEqual(['g']);
      return r.combos[1]![0]!;
    });
    expect([...fromRows].sort()).toEqual(Object.keys(GO_TARGETS).sort());
    const labels = { h: 'Home', p: 'Pipeline', c: 'Clients', k: 'Contracts', s: 'Settings' } as const;
    for (const row of jumps) expect(row.label).toBe(labels[row.combos[1]![0] as keyof typeof labels]);
  });

  it('lists the groups in order', () => {
    expect(SHORTCUT_GROUPS.map((g) => g.title)).toEqual(['Anywhere', 'Jump to', 'Inside the command palette', 'In the brief editor']);
  });
});
