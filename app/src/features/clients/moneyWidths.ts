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

/**
 * The room of a code in the cells' mono face (an invoice reference): each
 * character 0.6em of the base size, rounded up to a whole pixel, as the
 * desktop's web view lays each glyph out (7.8 px becomes 8), with a pixel
 * over for a column rounded down to whole pixels.
 */
export function monoRoom(text: string): string {
  return `calc(${text.length} * round(up, 0.6 * var(--text-base), 1px) + 1px + ${CELL_PADDING})`;
}

/** Past this many characters a reference is more than the column is given: it is cut, whole in its tooltip. */
export const LONGEST_WHOLE_REF = 24;

/** A house date ("28 Nov 2026") in the cells' body face. */
export const DATE_ROOM = `calc(6.5rem + ${CELL_PADDING})`;

/** Past this many characters a word is more than a label column can hold whole (a pasted link, say). */
const LONGEST_WHOLE_WORD = 16;

/** After a hyphen joining two words, where not every web view breaks a line by itself. */
const HYPHEN_BREAK = /(?<=\p{L}-)(?=\p{L})/u;

/**
 * A label as it is laid out, in the pieces between which a line may also
 * break (the panel puts a break opportunity there): each " · " holds its
 * separator to what follows with a no-break space, so when the label wraps
 * the separator starts a line rather than ending one ("Retainer" over
 * "· 2026-11"), and a hyphenated word may break after its hyphen.
 */
export function labelPieces(text: string): string[] {
  return text.replaceAll(' · ', ' ·\u00a0').split(HYPHEN_BREAK);
}

/** The words of a label as laid out: broken at white space but the no-break space, and between its pieces. */
function wordsOf(text: string): string[] {
  return labelPieces(text).flatMap((piece) => piece.split(/[^\S\u00a0]+/u)).filter((word) => word !== '');
}

/**
 * Whether a label is shown whole, wrapped between its words: one typed
 * within today's limit whose every word a column can hold. Anything else (a
 * value from before the limits, a pasted link) stays on one line, cut, with
 * its whole text in the tooltip.
 */
export function wrapsWhole(text: string, limit: number): boolean {
  return text.length <= limit && wordsOf(text).every((word) => word.length <= LONGEST_WHOLE_WORD);
}

// In the cells' body face a figure is 0.63em, which the letters of an
// ordinary word do not exceed, and a space, a hyphen or a stop at most
// 0.46em: a word is given at least its own width, so the label column never
// squeezes one to a stub, and only an unusually wide one breaks where its
// line ends.
const NARROW = /[\s\u00a0·.,:;'’()-]/u;
const wordEms = (word: string) => [...word].reduce((ems, char) => ems + (NARROW.test(char) ? 0.46 : 0.63), 0);

/** The room of the longest word of `texts`, laid out as labels are. */
export function wordsRoom(texts: readonly string[]): string {
  const words = texts.flatMap((text) => wordsOf(text)).filter((word) => word.length <= LONGEST_WHOLE_WORD);
  const ems = Math.max(0, ...words.map(wordEms));
  return `calc(${ems.toFixed(2)} * var(--text-base) + ${CELL_PADDING})`;
}

/** Two verbs take a line each; the longest ("Mark invoiced…") fits. */
export const VERBS_ROOM = '9.5rem';

/** The widest of the rooms. */
export const widest = (...rooms: readonly string[]) => (rooms.length === 1 ? rooms[0]! : `max(${rooms.join(', ')})`);

/** The longest of `texts` by characters, or null when there are none. */
export function longest(texts: readonly string[]): string | null {
  return texts.reduce<string | null>((best, text) => (best === null || text.length > best.length ? text : best), null);
}
