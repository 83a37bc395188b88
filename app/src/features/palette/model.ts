// What a palette command is. A command is plain data describing a route: it
// holds no function at any depth, so the palette's only possible act is to
// hand that route to the router.

/** Both kinds are reads; the difference is for whoever reads the list. */
export const COMMAND_KINDS = ['navigate', 'open'] as const;
export type CommandKind = (typeof COMMAND_KINDS)[number];

/** Display order, fixed so headings never reshuffle while typing. */
export const COMMAND_GROUPS = [
  'This project',
  'Go to',
  'New',
  'Projects',
  'Clients',
  'Briefs',
  'Contracts',
  'Costs',
  'Team',
  'Knowledge base',
  'Playbook',
  'App',
  'How to use',
] as const;
export type CommandGroup = (typeof COMMAND_GROUPS)[number];

/** The icons a command may name; the dialog draws them (see icons.tsx). */
export const COMMAND_ICON_NAMES = [
  'branch',
  'file',
  'file-text',
  'file-plus',
  'folder-plus',
  'clipboard-check',
  'history',
  'arrow-up-right',
  'undo',
  'handshake',
  'house',
  'columns',
  'building',
  'coins',
  'receipt',
  'trending-up',
  'file-signature',
  'users',
  'user',
  'library',
  'compass',
  'brain',
  'book-marked',
  'notebook',
  'settings',
  'refresh',
] as const;
export type CommandIcon = (typeof COMMAND_ICON_NAMES)[number];

/** A route of the route table in its parameterised form, never a filled-in address. */
export interface RouteTarget {
  readonly to: string;
  readonly params?: Readonly<Record<string, string>>;
  /** Only ever focuses a region of the screen, never acts. */
  readonly search?: Readonly<Record<string, string>>;
}

export interface Command {
  /** Stable across openings and unique in the list; the recents key. */
  readonly id: string;
  readonly kind: CommandKind;
  readonly group: CommandGroup;
  /** Matched with the highest weight. */
  readonly title: string;
  readonly subtitle?: string;
  /** Words that find the command without being in its title. */
  readonly keywords: readonly string[];
  readonly icon: CommandIcon;
  readonly target: RouteTarget;
}

export const PALETTE_KEYS = ['up', 'down', 'home', 'end', 'pageup', 'pagedown', 'enter', 'escape'] as const;
export type PaletteKey = (typeof PALETTE_KEYS)[number];

export interface PaletteState {
  readonly query: string;
  /** Into the displayed order; -1 when there is nothing to point at. */
  readonly index: number;
}

export const INITIAL_STATE: PaletteState = { query: '', index: 0 };

export type PaletteEffect = 'none' | 'run' | 'close';

export interface KeyOutcome {
  readonly state: PaletteState;
  readonly effect: PaletteEffect;
  /** False when the key means nothing here and the text field keeps it. */
  readonly handled: boolean;
}

export const PAGE_STEP = 10;
export const RECENTS_LIMIT = 8;
export const RECENTS_STORAGE_KEY = 'tolvaran-plim:palette-recents';

export interface PaletteApi {
  readonly isOpen: boolean;
  open(): void;
  close(): void;
}
