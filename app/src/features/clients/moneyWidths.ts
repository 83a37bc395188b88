// The money panel's table shares its width evenly between the columns it is
// not told about, whatever they hold, and headers, dates, flag chips,
// amounts and status badges never break or shrink. So every column but the
// label's is told the room its header and its widest entry need, and the
// label, which wraps between its words, takes what is left, but never less
// than its longest word. Each room is a CSS length written against the size
// tokens alone (no ch or em), so it means the same in a header cell as on
// the table, which adds the rooms up.

/** A cell's inline padding, both sides. */
const CELL_PADDING = '1.5rem';

/**
 * One character of the mono capitals of headers and badges: the mono face's
 * advance (0.6em) and the labels' tracking (--tracking-label, 0.18em), at
 * the labels' size.
 */
const LABEL_CHAR = '(0.6 + 0.18) * var(--text-xs)';

/** The room of `text` in the mono capitals of a header cell. */
export function headerRoom(text: string): string {
  return `calc(${text.length} * ${LABEL_CHAR} + ${CELL_PADDING})`;
}

/** The room of a small badge holding `label`: set in the headers' own face, with its padding and border (18 px). */
export function badgeRoom(label: string): string {
  return `calc(${label.length} * ${LABEL_CHAR} + 18px + ${CELL_PADDING})`;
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

/** Past this many characters a word is more than a label column can hold whole (a pasted link, say). */
const LONGEST_WHOLE_WORD = 16;

/** The characters of the longest word in `text`; a line may break after a hyphen joining two words, so each side counts alone. */
function longestWord(text: string): number {
  return Math.max(0, ...text.split(/\s+|(?<=\p{L}-)(?=\p{L})/u).map((word) => word.length));
}

/**
 * Whether a label is shown whole, wrapped between its words: one typed
 * within today's limit whose every word a column can hold. Anything else (a
 * value from before the limits, a pasted link) stays on one line, cut, with
 * its whole text in the tooltip.
 */
export function wrapsWhole(text: string, limit: number): boolean {
  return text.length <= limit && longestWord(text) <= LONGEST_WHOLE_WORD;
}

/**
 * The room of the longest word in `texts`, in the cells' body face, giving
 * each character a figure's width there (0.63em), which the letters of an
 * ordinary word do not exceed: the label column never squeezes a word to a
 * stub, and only an unusually wide one breaks where its line ends.
 */
export function wordsRoom(texts: readonly string[]): string {
  const chars = Math.min(Math.max(0, ...texts.map(longestWord)), LONGEST_WHOLE_WORD);
  return `calc(${chars} * 0.63 * var(--text-base) + ${CELL_PADDING})`;
}

/** Two verbs take a line each; the longest ("Mark invoiced…") fits. */
export const VERBS_ROOM = '9.5rem';

/** The widest of the rooms. */
export const widest = (...rooms: readonly string[]) => (rooms.length === 1 ? rooms[0]! : `max(${rooms.join(', ')})`);

/** The longest of `texts` by characters, or null when there are none. */
export function longest(texts: readonly string[]): string | null {
  return texts.reduce<string | null>((best, text) => (best === null || text.length > best.length ? text : best), null);
}
