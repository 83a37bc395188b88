import { INITIAL_STATE, PAGE_STEP, type KeyOutcome, type PaletteKey, type PaletteState } from './model';

// The cursor is a pure reducer over the palette's keys and the count of
// rows on screen; the dialog only feeds it and follows its effect.

export interface ModifiedKey {
  readonly key: string;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly altKey: boolean;
  readonly shiftKey?: boolean;
}

const PLAIN_KEYS: Readonly<Record<string, PaletteKey>> = {
  ArrowUp: 'up',
  ArrowDown: 'down',
  Home: 'home',
  End: 'end',
  PageUp: 'pageup',
  PageDown: 'pagedown',
  Enter: 'enter',
  Escape: 'escape',
};

/** The palette key a key press means, or null to leave it to the text field. Shift is not looked at. */
export function paletteKey(event: ModifiedKey): PaletteKey | null {
  if (event.ctrlKey && !event.metaKey && !event.altKey) {
    // Terminal habits.
    const letter = event.key.toLowerCase();
    return letter === 'n' ? 'down' : letter === 'p' ? 'up' : null;
  }
  // A modified arrow belongs to the field (Option-arrow moves by word).
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  return PLAIN_KEYS[event.key] ?? null;
}

function wrap(i: number, n: number): number {
  return n === 0 ? -1 : ((i % n) + n) % n;
}

function clamp(i: number, n: number): number {
  return n === 0 ? -1 : Math.min(n - 1, Math.max(0, i));
}

function moved(state: PaletteState, index: number): KeyOutcome {
  return { state: { ...state, index }, effect: 'none', handled: true };
}

export function reduceKey(state: PaletteState, key: PaletteKey, count: number): KeyOutcome {
  switch (key) {
    case 'down':
      return moved(state, wrap(state.index + 1, count));
    case 'up':
      return moved(state, wrap(state.index - 1, count));
    case 'home':
      return moved(state, clamp(0, count));
    case 'end':
      return moved(state, clamp(count - 1, count));
    // Page keys never wrap.
    case 'pagedown':
      return moved(state, clamp(state.index + PAGE_STEP, count));
    case 'pageup':
      return moved(state, clamp(state.index - PAGE_STEP, count));
    case 'enter':
      // Enter on nothing does not close: the query stays to be fixed.
      return { state, effect: count > 0 && state.index >= 0 ? 'run' : 'none', handled: true };
    case 'escape':
      return state.query !== ''
        ? { state: INITIAL_STATE, effect: 'none', handled: true }
        : { state, effect: 'close', handled: true };
  }
}

/** Any change of the query puts the cursor back on the first row. */
export function reduceQuery(query: string): PaletteState {
  return { query, index: 0 };
}

/** The rows changed under an unchanged query (a read answered): clamp, otherwise stay. */
export function reconcile(state: PaletteState, count: number): PaletteState {
  const index = clamp(state.index, count);
  return index === state.index ? state : { ...state, index };
}

/** Cmd-K on macOS, Ctrl-K elsewhere; never with Alt or Shift. Ctrl-K on a Mac is a text-editing key. */
export function isPaletteShortcut(event: ModifiedKey, mac: boolean): boolean {
  if (event.key.toLowerCase() !== 'k' || event.altKey || event.shiftKey) return false;
  return mac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
}
