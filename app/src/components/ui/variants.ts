/**
 * The component library's shared class recipes. Anything more than one
 * primitive paints is spelled once here: one focus ring for hidden inputs,
 * one height ladder, one transition. Every value is a whole utility class
 * (never assembled from pieces), since the style generator only emits
 * classes it finds written in the source.
 */

/** The one status vocabulary of badges, chips, toasts, dots and tiles. "neutral" is the absence of a gate. */
export type Tone = 'neutral' | 'ok' | 'warn' | 'danger';

/** The control height ladder: 32, 36 and 40 px. */
export type Size = 'sm' | 'md' | 'lg';

/** The house labelling voice, without colour: the caller supplies one. */
export const MONO_LABEL = 'font-mono text-xs uppercase tracking-label';

/** Tabular numerals for cells, versions, counts, hashes and dates. */
export const MONO_NUM = 'font-mono tabular-nums tracking-normal';

/** The one large figure of a panel or tile, in the body face. */
export const HERO_NUM = 'font-body tabular-nums tracking-hero font-medium';

/** A screen as a vertical stack of blocks 24 px apart. */
export const PAGE_STACK = 'flex flex-col gap-6';

/** The record title of a detail screen. */
export const PAGE_TITLE = 'text-2xl leading-tight font-medium text-fg';

/** The reading measure for running sentences. */
export const PROSE = 'max-w-[68ch]';

/** Colour, shadow and opacity changes; never layout. */
export const TRANSITION =
  'transition-[color,background-color,border-color,box-shadow,opacity] duration-(--dur-fast) ease-settle';

/** For anything that opens, moves or resizes in place. */
export const TRANSITION_BASE =
  'transition-[color,background-color,border-color,box-shadow,opacity,transform] duration-(--dur-base) ease-settle';

/**
 * Shows the keyboard focus of a visually hidden input on the painted proxy
 * that follows it among its siblings: the global outline's 2 px + 2 px
 * geometry as two box shadows.
 */
export const FOCUS_PROXY =
  '[input:focus-visible~&]:shadow-[0_0_0_2px_var(--bg),0_0_0_4px_var(--focus-ring)]';

export const CONTROL_HEIGHT: Record<Size, string> = {
  sm: 'h-8',
  md: 'h-9',
  lg: 'h-10',
};

export const CONTROL_PADDING: Record<Size, string> = {
  sm: 'px-2.5',
  md: 'px-3',
  lg: 'px-4',
};

/** The text-entry skin shared by every well. */
export const CONTROL_BASE = [
  'w-full rounded-md border border-line-control bg-bg-sunken text-fg placeholder:text-fg-muted',
  'enabled:hover:bg-bg enabled:hover:border-line-control focus:border-fg',
  'disabled:cursor-not-allowed disabled:border-line disabled:bg-bg-sunken disabled:text-fg-faint disabled:placeholder:text-fg-faint',
  TRANSITION,
].join(' ');

export const CONTROL_INVALID =
  'border-danger-text enabled:hover:border-danger-text focus:border-danger-text';

export const TONE_TEXT: Record<Tone, string> = {
  neutral: 'text-fg-muted',
  ok: 'text-ok-text',
  warn: 'text-warn-text',
  danger: 'text-danger-text',
};

/** Opaque, so a chip reads the same on any ground. */
export const TONE_SURFACE: Record<Tone, string> = {
  neutral: 'bg-neutral-surface',
  ok: 'bg-ok-surface',
  warn: 'bg-warn-surface',
  danger: 'bg-danger-surface',
};

export const TONE_BORDER: Record<Tone, string> = {
  neutral: 'border-line',
  ok: 'border-ok-text/30',
  warn: 'border-warn-text/30',
  danger: 'border-danger-text/30',
};

/** Solid dots and bars. */
export const TONE_FILL: Record<Tone, string> = {
  neutral: 'bg-fg-muted',
  ok: 'bg-ok-dot',
  warn: 'bg-warn-dot',
  danger: 'bg-danger-dot',
};
