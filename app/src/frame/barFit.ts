import type { RefObject } from 'react';
import { useRemeasure } from '@/components/ui/useRemeasure';

/**
 * The steps by which the top bar makes room, in order; each takes one more
 * thing off the line and keeps every earlier one. `data-drop-command`: the
 * palette pill keeps its glyph and key hint. `data-drop-person`: the name and
 * role move into the avatar's tooltip. `data-tight`: the demo role's label
 * goes too and the gaps close up. What leaves the line stays in the
 * accessibility tree, in its order.
 */
export const BAR_STEPS = ['data-drop-command', 'data-drop-person', 'data-tight'] as const;

/** With a subtitle, the title's column keeps room for a first word or two of it. */
const SUBTITLE_ROOM_REM = 6;

function fits(bar: HTMLElement): boolean {
  if (bar.scrollWidth > bar.clientWidth) return false;
  const column = bar.querySelector<HTMLElement>('[data-bar-title="with-subtitle"]');
  if (!column) return true;
  const rem = parseFloat(getComputedStyle(bar.ownerDocument.documentElement).fontSize) || 16;
  return column.getBoundingClientRect().width >= SUBTITLE_ROOM_REM * rem;
}

/**
 * Takes the fewest steps with which the bar's controls fit beside the title,
 * or all of them when none does. The room depends on the title as much as on
 * the window (the title never gives way), so it is measured, not guessed
 * from the bar's width.
 */
export function fitBar(bar: HTMLElement): void {
  for (const step of BAR_STEPS) bar.removeAttribute(step);
  for (const step of BAR_STEPS) {
    if (fits(bar)) return;
    bar.setAttribute(step, '');
  }
}

/** Fits the bar now, whenever it resizes or the fonts arrive, and whenever `key` (what it shows) changes. */
export function useBarFit(ref: RefObject<HTMLElement | null>, key: string): void {
  useRemeasure(ref, fitBar, key);
}
