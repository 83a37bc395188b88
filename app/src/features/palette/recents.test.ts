import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RECENTS_STORAGE_KEY } from './model';
import { readRecents, rememberCommand, resetRecentsMemory } from './recents';

beforeEach(() => {
  window.localStorage.clear();
  resetRecentsMemory();
});
afterEach(() => vi.restoreAllMocks());

describe('recents', () => {
  it.each([
    ['absent', null, []],
    ['not JSON', '{nope', []],
    ['not an array', '{"a":1}', []],
    ['an array with numbers in it', '["a", 3, "b", null]', ['a', 'b']],
  ])('reads a stored value that is %s', (_name, stored, want) => {
    if (stored !== null) window.localStorage.setItem(RECENTS_STORAGE_KEY, stored);
    expect(readRecents()).toEqual(want);
  });

  it('moves a run command to the front, without repeats, cut to 8, ids only', () => {
    for (const id of ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i']) rememberCommand(id);
    rememberCommand('e');
    expect(readRecents()).toEqual(['e', 'i', 'h', 'g', 'f', 'd', 'c', 'b']);
    expect(JSON.parse(window.localStorage.getItem(RECENTS_STORAGE_KEY)!)).toEqual(readRecents());
  });

  it('keeps this session in memory when storage throws', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    expect(readRecents()).toEqual([]);
    expect(() => rememberCommand('new:brief')).not.toThrow();
    rememberCommand('app:updates');
    expect(readRecents()).toEqual(['app:updates', 'new:brief']);
  });
});
