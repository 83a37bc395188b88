// The table cells the renderer lays out. A table is a header row, then a
// row of only pipes, colons and dashes under it, then every line up to the
// next blank one or the next line that opens another block; each row lays
// out as many cells as the table has columns, and a row holding more cells
// is still read for all of them. A cell costs the renderer far more than
// the same characters of prose, so a text of narrow cells can take seconds
// where its size alone would pass. Where a line can be read two ways, the
// reading with more cells is taken.
import { listMarkerEnd, opensHeadingFenceOrRule } from './blockStarts';

const PIPE = 124;
const BACKSLASH = 92;
const QUOTE_MARK = 62;
const DASH = 45;
const COLON = 58;

const isBlankChar = (c: number) => c === 32 || c === 9 || c === 13;

export class TableCells {
  /** The cells counted so far. */
  cells = 0;
  /** The columns of the table the last line was in; 0 outside a table. */
  private columns = 0;
  /** The last line's cells when read as a row, and whether it held a pipe; 0 after a blank line. */
  private previousCells = 0;
  private previousPiped = false;
  /** The quote marks in front of the last line. */
  private quotes = 0;

  /** Counts the line `text[from, to)`. */
  line(text: string, from: number, to: number): void {
    let start = from;
    let quotes = 0;
    for (; start < to && (isBlankChar(text.charCodeAt(start)) || text.charCodeAt(start) === QUOTE_MARK); start += 1) {
      if (text.charCodeAt(start) === QUOTE_MARK) quotes += 1;
    }
    // Whether the line opens a block of its own (a list item, a heading, a
    // fence or a rule), and the quote marks after its list markers.
    let opens = false;
    for (let at = start; at < to; ) {
      if (opensHeadingFenceOrRule(text, at, to)) {
        opens = true;
        break;
      }
      const marker = listMarkerEnd(text, at, to);
      if (marker < 0) break;
      opens = true;
      for (at = marker; at < to && (isBlankChar(text.charCodeAt(at)) || text.charCodeAt(at) === QUOTE_MARK); at += 1) {
        if (text.charCodeAt(at) === QUOTE_MARK) quotes += 1;
      }
    }
    let end = to;
    while (end > start && isBlankChar(text.charCodeAt(end - 1))) end -= 1;
    if (start === end) {
      this.columns = 0;
      this.previousCells = 0;
      this.previousPiped = false;
      this.quotes = quotes;
      return;
    }
    let pipes = 0;
    for (let i = start; i < end; i += 1) if (text.charCodeAt(i) === PIPE && text.charCodeAt(i - 1) !== BACKSLASH) pipes += 1;
    // Pipes at the row's two ends open and close it; every other one parts two cells.
    let cells = pipes + 1;
    if (text.charCodeAt(start) === PIPE) cells -= 1;
    if (end - start > 1 && text.charCodeAt(end - 1) === PIPE && text.charCodeAt(end - 2) !== BACKSLASH) cells -= 1;
    cells = Math.max(1, cells);

    // A row never opens a block, nor enters or leaves a quote: it cannot
    // continue one lazily.
    if (opens || quotes !== this.quotes) this.columns = 0;
    // Under a line that can be a header row, a delimiter row opens a table.
    // The header may continue a paragraph lazily, or be an item marker that
    // paragraph kept as text. Inside a table the same pair may open the next
    // one (a one-line HTML comment or an indented code line between them
    // ends the first), so the wider count is kept.
    if (!opens && this.previousCells > 0) {
      const columns = delimiterColumns(text, start, end, this.previousPiped);
      if (columns > 0) this.columns = Math.max(this.columns, columns, this.previousCells);
    }
    // The header row is the table's first row; the delimiter row lays out nothing.
    if (this.columns > 0) this.cells += Math.max(this.columns, cells);
    this.previousCells = cells;
    this.previousPiped = pipes > 0;
    this.quotes = quotes;
  }
}

/**
 * The columns a delimiter row names (its runs of dashes), or 0 for any other
 * line. The row needs a pipe or a colon (dashes alone under a line underline
 * a heading); a pipe in the header row is taken for one as well.
 */
function delimiterColumns(text: string, start: number, end: number, headerPiped: boolean): number {
  let columns = 0;
  let inDashes = false;
  let marked = headerPiped;
  for (let i = start; i < end; i += 1) {
    const c = text.charCodeAt(i);
    if (c === DASH) {
      if (!inDashes) columns += 1;
      inDashes = true;
    } else if (c === PIPE || c === COLON) {
      marked = true;
      if (c === PIPE) inDashes = false;
    } else if (!isBlankChar(c)) return 0;
  }
  return marked ? columns : 0;
}
