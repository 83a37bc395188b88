// The money panel's table shares its width evenly between the columns it is
// not told about, whatever they hold, and headers, dates, flag chips,
// amounts and status badges never break or shrink. So every column but the
// label's is told the room its header and its widest entry need, and the
// label, which is cut with its whole text in its tooltip, takes what is left.
// Each room is a CSS length for the column's header cell.

/** A cell's inline padding, both sides. */
const CELL_PADDING = '1.5rem';

/**
 * The room of `text` in the mono capitals of a header cell, where a
 * character is 1ch and the label's tracking wide.
 */
export function headerRoom(text: string): string {
  return `calc(${text.length} * (1ch + var(--tracking-label)) + ${CELL_PADDING})`;
}

/** The room of a small badge holding `label`: set in the headers' own face, with its padding and border (18 px). */
export function badgeRoom(label: string): string {
  return `calc(${label.length} * (1ch + var(--tracking-label)) + 18px + ${CELL_PADDING})`;
}

/**
 * The room of an amount in the cells' mono figures, each 0.6em of the base
 * size wide, but for its currency sign, which may come from another face
 * and is given a rem.
 */
export function amountRoom(text: string): string {
  return `calc(${Math.max(text.length - 1, 0)} * 0.6 * var(--text-base) + 1rem + ${CELL_PADDING})`;
}

/** A house date ("28 Nov 2026") in the cells' body face. */
export const DATE_ROOM = `calc(6.5rem + ${CELL_PADDING})`;

/** Two verbs take a line each; the longest ("Mark invoiced…") fits. */
export const VERBS_ROOM = '9.5rem';

/** The widest of the rooms. */
export const widest = (...rooms: readonly string[]) => (rooms.length === 1 ? rooms[0]! : `max(${rooms.join(', ')})`);

/** The longest of `texts` by characters, or null when there are none. */
export function longest(texts: readonly string[]): string | null {
  return texts.reduce<string | null>((best, text) => (best === null || text.length > best.length ? text : best), null);
}
