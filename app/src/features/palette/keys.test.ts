// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { isPaletteShortcut, paletteKey, reconcile, reduceKey, reduceQuery } from './keys';
import { INITIAL_STATE, PALETTE_KEYS, type PaletteKey } from './model';

const plain = { ctrlKey: false, metaKey: false, altKey: false, shiftKey: false };

describe('paletteKey', () => {
  it.each([
    ['ArrowUp', plain, 'up'],
    ['ArrowDown', plain, 'down'],
    ['Home', plain, 'home'],
    ['End', plain, 'end'],
    ['PageUp', plain, 'pageup'],
    ['PageDown', plain, 'pagedown'],
    ['Enter', plain, 'enter'],
    ['Escape', plain, 'escape'],
    ['ArrowDown', { ...plain, shiftKey: true }, 'down'],
    ['n', { ...plain, ctrlKey: true }, 'down'],
    ['N', { ...plain, ctrlKey: true, shiftKey: true }, 'down'],
    ['p', { ...plain, ctrlKey: true }, 'up'],
    ['k', { ...plain, ctrlKey: true }, null],
    ['ArrowDown', { ...plain, ctrlKey: true }, null],
    ['n', { ...plain, ctrlKey: true, metaKey: true }, null],
    ['n', { ...plain, ctrlKey: true, altKey: true }, null],
    ['ArrowUp', { ...plain, altKey: true }, null],
    ['ArrowUp', { ...plain, metaKey: true }, null],
    ['a', plain, null],
    ['Tab', plain, null],
  ] as const)('%s with %o is %s', (key, mods, want) => {
    expect(paletteKey({ key, ...mods })).toBe(want);
  });
});

describe('reduceKey', () => {
  const at = (index: number, query = 'q') => ({ query, index });
  // [key, start index, row count, next index]
  const table: [PaletteKey, number, number, number][] = [
    ['down', 0, 0, -1],
    ['up', 0, 0, -1],
    ['home', 0, 0, -1],
    ['end', 0, 0, -1],
    ['pagedown', 0, 0, -1],
    ['pageup', 0, 0, -1],
    ['down', 0, 1, 0],
    ['up', 0, 1, 0],
    ['home', 0, 1, 0],
    ['end', 0, 1, 0],
    ['pagedown', 0, 1, 0],
    ['pageup', 0, 1, 0],
    ['down', 0, 25, 1],
    ['down', 24, 25, 0],
    ['up', 0, 25, 24],
    ['up', 5, 25, 4],
    ['down', -1, 25, 0],
    ['home', 12, 25, 0],
    ['end', 3, 25, 24],
    ['pagedown', 3, 25, 13],
    ['pagedown', 20, 25, 24],
    ['pagedown', 24, 25, 24],
    ['pageup', 13, 25, 3],
    ['pageup', 4, 25, 0],
    ['pageup', 0, 25, 0],
  ];
  it.each(table)('%s from %i with %i rows goes to %i', (key, from, n, to) => {
    const outcome = reduceKey(at(from), key, n);
    expect(outcome).toEqual({ state: at(to), effect: 'none', handled: true });
  });

  it('runs on Enter only with a row under the cursor, and keeps the query either way', () => {
    expect(reduceKey(at(2), 'enter', 5)).toEqual({ state: at(2), effect: 'run', handled: true });
    expect(reduceKey(at(0), 'enter', 0)).toEqual({ state: at(0), effect: 'none', handled: true });
    expect(reduceKey(at(-1), 'enter', 3).effect).toBe('none');
  });

  it('clears the query on the first Escape and closes on the second', () => {
    const cleared = reduceKey(at(4, 'brief'), 'escape', 9);
    expect(cleared).toEqual({ state: INITIAL_STATE, effect: 'none', handled: true });
    expect(reduceKey(cleared.state, 'escape', 9)).toEqual({ state: INITIAL_STATE, effect: 'close', handled: true });
  });

  it('handles every palette key', () => {
    for (const key of PALETTE_KEYS) expect(reduceKey(at(0), key, 3).handled).toBe(true);
  });
});

describe('reduceQuery and reconcile', () => {
  it('puts the cursor back on the first row when the query changes', () => {
    expect(reduceQuery('ne')).toEqual({ query: 'ne', index: 0 });
  });

  it('clamps the cursor into a changed row count and otherwise leaves it', () => {
    const s = { query: 'x', index: 7 };
    expect(reconcile(s, 20)).toBe(s);
    expect(reconcile(s, 3)).toEqual({ query: 'x', index: 2 });
    expect(reconcile(s, 0)).toEqual({ query: 'x', index: -1 });
    expect(reconcile({ query: 'x', index: -1 }, 4)).toEqual({ query: 'x', index: 0 });
  });
});

describe('isPaletteShortcut', () => {
  const k = (mods: Partial<typeof plain>, key = 'k') => ({ key, ...plain, ...mods });
  it.each([
    ['Cmd-K on macOS', k({ metaKey: true }), true, true],
    ['Cmd-K on macOS with caps lock', k({ metaKey: true }, 'K'), true, true],
    ['Ctrl-K on macOS', k({ ctrlKey: true }), true, false],
    ['Cmd-Ctrl-K on macOS', k({ metaKey: true, ctrlKey: true }), true, false],
    ['Cmd-Shift-K on macOS', k({ metaKey: true, shiftKey: true }), true, false],
    ['Cmd-Alt-K on macOS', k({ metaKey: true, altKey: true }), true, false],
    ['Ctrl-K on Linux', k({ ctrlKey: true }), false, true],
    ['Ctrl-Shift-K on Linux', k({ ctrlKey: true, shiftKey: true }), false, false],
    ['Ctrl-Alt-K on Linux', k({ ctrlKey: true, altKey: true }), false, false],
    ['Meta-K on Linux', k({ metaKey: true }), false, false],
    ['plain K', k({}), false, false],
    ['Ctrl-J on Linux', k({ ctrlKey: true }, 'j'), false, false],
  ])('%s', (_name, event, mac, want) => {
    expect(isPaletteShortcut(event, mac)).toBe(want);
  });
});
