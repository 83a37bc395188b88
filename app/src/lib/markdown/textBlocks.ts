// A long text cut into blocks a screen can draw one at a time: a web view
// can leave one element hundreds of thousands of pixels tall unpainted, and
// lays out and paints every block it is given unless each is small enough
// to be skipped while off screen. One linear pass; the blocks are slices of
// the text, so joined they are the text exactly.

/** Lines in one block. */
export const BLOCK_MAX_LINES = 50;
/** Characters in one block; a longer line is cut across blocks. */
export const BLOCK_MAX_CHARS = 4_000;
/**
 * Characters of one word (a run without white space) a block may hold. Each
 * block starts a new row, so a cut inside a word would be drawn as a line
 * break in the middle of it: a long line is cut after white space, and a
 * word longer than a block runs on in one block up to this length.
 */
export const BLOCK_MAX_RUN_CHARS = 100_000;

export interface TextBlock {
  /** The slice of the text, line feeds included. */
  readonly text: string;
  /** The length of each line the block holds (a line cut across blocks counts its part). */
  readonly lineLengths: readonly number[];
}

const isHighSurrogate = (c: number) => c >= 0xd800 && c <= 0xdbff;
const isWhiteSpace = (c: number) => c === 32 || c === 9;

/**
 * Where a line running from `at` to `end` is cut when it does not fit in
 * `room`: after the last white space within the room, so the next block
 * opens on a word; failing that, after the word that fills the room, or at
 * the line's end, within `BLOCK_MAX_RUN_CHARS`.
 */
function cutInLine(text: string, at: number, end: number, room: number): number {
  if (end - at <= room) return end;
  for (let i = at + room - 1; i >= at; i -= 1) if (isWhiteSpace(text.charCodeAt(i))) return i + 1;
  const limit = Math.min(end, at + BLOCK_MAX_RUN_CHARS);
  for (let i = at + room; i < limit; i += 1) if (isWhiteSpace(text.charCodeAt(i))) return i + 1;
  // A character outside the basic plane is two code units: never split it.
  return limit < end && isHighSurrogate(text.charCodeAt(limit - 1)) ? limit - 1 : limit;
}

/**
 * The text as consecutive blocks of at most `BLOCK_MAX_LINES` lines and about
 * `BLOCK_MAX_CHARS` characters; a longer line is cut between words, and a
 * longer word is one block of its own up to `BLOCK_MAX_RUN_CHARS`.
 */
export function textBlocks(text: string): TextBlock[] {
  const blocks: TextBlock[] = [];
  let start = 0;
  while (start < text.length) {
    const lineLengths: number[] = [];
    let at = start;
    while (at < text.length && lineLengths.length < BLOCK_MAX_LINES) {
      const room = BLOCK_MAX_CHARS - (at - start);
      const feed = text.indexOf('\n', at);
      const end = feed < 0 ? text.length : feed;
      if (end - at < room) {
        lineLengths.push(end - at);
        at = feed < 0 ? end : end + 1;
        continue;
      }
      // Only a line that alone fills a block is cut; any other starts the next block.
      if (lineLengths.length > 0) break;
      const cut = cutInLine(text, at, end, room);
      lineLengths.push(cut - at);
      // A line that exactly fills the block takes its line feed along, so no block opens on an empty row.
      at = cut === end && feed >= 0 ? cut + 1 : cut;
      break;
    }
    blocks.push({ text: text.slice(start, at), lineLengths });
    start = at;
  }
  return blocks;
}

/**
 * The rows a block takes when `columns` characters fit on a row: each line
 * at least one, a longer one wrapped. An estimate (a wrap at a space ends a
 * row early), used for the room a block keeps before it is first drawn.
 */
export function estimatedRows(block: TextBlock, columns: number): number {
  const perRow = Math.max(1, Math.floor(columns));
  let rows = 0;
  for (const length of block.lineLengths) rows += Math.max(1, Math.ceil(length / perRow));
  return rows;
}
