import type { KeyToken } from '@/components/ui/Kbd';

// The two global shortcuts beside the palette's own key: "?" for the list
// of shortcuts and "g" then a letter to jump. The decision is a pure
// reducer over one key press and the pending chord.

/** The second key of a jump and where it lands. */
export const GO_TARGETS: Readonly<Record<string, string>> = {
  h: '/home',
  p: '/pipeline',
  c: '/clients',
  k: '/contracts',
  s: '/settings',
};

/** How long a lone "g" waits for its second key. */
export const CHORD_TIMEOUT_MS = 900;

export interface ShortcutState {
  readonly pending: 'g' | null;
}

export const INITIAL_SHORTCUT_STATE: ShortcutState = { pending: null };

export type ShortcutOutcome = { readonly kind: 'help' } | { readonly kind: 'go'; readonly to: string } | { readonly kind: 'none' };

/** What the reducer reads of a key press; Shift is not read. */
export interface ShortcutKeyEvent {
  readonly key: string;
  readonly metaKey: boolean;
  readonly ctrlKey: boolean;
  readonly altKey: boolean;
}

const NONE: ShortcutOutcome = { kind: 'none' };

export function reduceShortcut(
  state: ShortcutState,
  event: ShortcutKeyEvent,
): { state: ShortcutState; outcome: ShortcutOutcome } {
  // A held modifier means the key belongs to another shortcut; a pending "g" does not survive it.
  if (event.metaKey || event.ctrlKey || event.altKey) return { state: INITIAL_SHORTCUT_STATE, outcome: NONE };
  const key = event.key.toLowerCase();
  if (state.pending === 'g') {
    // A miss does not stay open for a better guess.
    const to = Object.hasOwn(GO_TARGETS, key) ? GO_TARGETS[key] : undefined;
    return { state: INITIAL_SHORTCUT_STATE, outcome: to ? { kind: 'go', to } : NONE };
  }
  // The produced character: the layout's own shifted key counts.
  if (event.key === '?') return { state: INITIAL_SHORTCUT_STATE, outcome: { kind: 'help' } };
  if (key === 'g') return { state: { pending: 'g' }, outcome: NONE };
  return { state: INITIAL_SHORTCUT_STATE, outcome: NONE };
}

/** Whether the key press's target takes ordinary keys as text. */
export function isTypingTarget(target: EventTarget | null | undefined): boolean {
  if (typeof Element === 'undefined' || !(target instanceof Element)) return false;
  if (target instanceof HTMLElement && target.isContentEditable) return true;
  return target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.tagName === 'SELECT';
}

export interface ShortcutRow {
  /** Each combination a list of key names the key hint understands. */
  readonly combos: readonly (readonly KeyToken[])[];
  /** "then" for a chord, "or" for alternatives; ignored for a single combination. */
  readonly join?: 'then' | 'or';
  readonly label: string;
}

export interface ShortcutGroup {
  readonly title: string;
  readonly rows: readonly ShortcutRow[];
}

/** Every shortcut the application has, including keys other parts handle. */
export const SHORTCUT_GROUPS: readonly ShortcutGroup[] = [
  {
    title: 'Anywhere',
    rows: [
      { combos: [['mod', 'k']], label: 'Open the command palette' },
      { combos: [['?']], label: 'Open this list' },
    ],
  },
  {
    title: 'Jump to',
    rows: [
      { combos: [['g'], ['h']], join: 'then', label: 'Home' },
      { combos: [['g'], ['p']], join: 'then', label: 'Pipeline' },
      { combos: [['g'], ['c']], join: 'then', label: 'Clients' },
      { combos: [['g'], ['k']], join: 'then', label: 'Contracts' },
      { combos: [['g'], ['s']], join: 'then', label: 'Settings' },
    ],
  },
  {
    title: 'Inside the command palette',
    rows: [
      { combos: [['up'], ['down']], join: 'or', label: 'Move the highlight' },
      { combos: [['enter']], label: 'Open the highlighted row' },
      { combos: [['esc']], label: 'Clear the search, then close' },
    ],
  },
  {
    title: 'In the brief editor',
    rows: [
      { combos: [['alt', 'left'], ['alt', 'right']], join: 'or', label: 'Previous / next section' },
      { combos: [['f1']], label: 'Why the question in focus is asked' },
      { combos: [['f1'], ['esc']], join: 'or', label: 'From that help, back to the answer' },
    ],
  },
];

export interface ShortcutsApi {
  readonly isHelpOpen: boolean;
  openHelp(): void;
  closeHelp(): void;
}
