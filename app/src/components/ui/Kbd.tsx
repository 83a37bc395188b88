import { cn } from '@/lib/cn';
import { modKeyLabel, platform } from '@/lib/platform';
import { MONO_LABEL } from './variants';

export type KeyToken =
  | 'mod'
  | 'ctrl'
  | 'shift'
  | 'alt'
  | 'enter'
  | 'esc'
  | 'tab'
  | 'space'
  | 'backspace'
  | 'up'
  | 'down'
  | 'left'
  | 'right'
  | (string & {});

interface KeyFace {
  glyph: string;
  spoken: string;
}

// Per token: [glyph on macOS, glyph elsewhere, spoken on macOS, spoken elsewhere].
const KEY_TABLE: Record<string, [string, string, string, string]> = {
  mod: ['⌘', 'Ctrl', 'Command', 'Control'],
  ctrl: ['⌃', 'Ctrl', 'Control', 'Control'],
  shift: ['⇧', 'Shift', 'Shift', 'Shift'],
  alt: ['⌥', 'Alt', 'Option', 'Alt'],
  enter: ['↩', 'Enter', 'Enter', 'Enter'],
  esc: ['Esc', 'Esc', 'Escape', 'Escape'],
  tab: ['⇥', 'Tab', 'Tab', 'Tab'],
  space: ['Space', 'Space', 'Space', 'Space'],
  backspace: ['⌫', 'Backspace', 'Delete', 'Backspace'],
  up: ['↑', '↑', 'Up arrow', 'Up arrow'],
  down: ['↓', '↓', 'Down arrow', 'Down arrow'],
  left: ['←', '←', 'Left arrow', 'Left arrow'],
  right: ['→', '→', 'Right arrow', 'Right arrow'],
};

/** How one key token is drawn and spoken on this platform; matched without regard to case. */
export function keyFace(token: KeyToken, mac: boolean = platform() === 'macos'): KeyFace {
  const row = KEY_TABLE[token.toLowerCase()];
  if (!row) return { glyph: token.toUpperCase(), spoken: token.toUpperCase() };
  return mac ? { glyph: row[0], spoken: row[2] } : { glyph: row[1], spoken: row[3] };
}

/** The primary modifier as drawn: the Command glyph where the word is "Cmd", else "Ctrl". */
export function modKeySymbol(): string {
  return modKeyLabel() === 'Cmd' ? '⌘' : 'Ctrl';
}

export interface KbdProps {
  /** "mod+k" shorthand, or a list of tokens. */
  keys: string | KeyToken[];
  tone?: 'muted' | 'strong';
  className?: string;
}

/** One key-hint group. The only place the Command glyph is drawn. */
export function Kbd({ keys, tone = 'muted', className }: KbdProps) {
  const tokens = typeof keys === 'string' ? keys.split('+').filter((t) => t !== '') : keys;
  const mac = platform() === 'macos';
  const faces = tokens.map((t) => keyFace(t, mac));
  return (
    <kbd
      aria-label={faces.map((f) => f.spoken).join(' ')}
      className={cn('inline-flex items-center gap-1 font-normal', className)}
    >
      {faces.map((face, i) => (
        <span
          key={i}
          aria-hidden="true"
          className={cn(
            MONO_LABEL,
            'inline-flex h-5 min-w-5 items-center justify-center rounded-sm border bg-sunken px-1 leading-none tracking-normal',
            tone === 'strong' ? 'border-line-control text-fg' : 'border-line text-fg-muted',
          )}
        >
          {face.glyph}
        </span>
      ))}
    </kbd>
  );
}
