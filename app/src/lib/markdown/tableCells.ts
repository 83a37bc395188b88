// The table cells the renderer lays out. A table is a header row, then a
// row of only pipes, colons and dashes under it, then every line up to the
// next blank one; each row lays out as many cells as the table has columns,
// and a row holding more cells is still read for all of them. A cell costs
// the renderer far more than the same characters of prose, so a text of
// narrow cells can take seconds where its size alone would pass. Where a
// line can be read two ways, the reading with more cells is taken.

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

  /** Counts the line `text[from, to)`. */
  line(text: string, from: number, to: number): void {
    let start = from;
    while (start < to && (isBlankChar(text.charCodeAt(start)) || text.charCodeAt(start) === QUOTE_MARK)) start += 1;
    let end = to;
    while (end > start && isBlankChar(text.charCodeAt(end - 1))) end -= 1;
    if (start === end) {
      this.columns = 0;
      this.previousCells = 0;
      this.previousPiped = false;
      return;
    }
    let pipes = 0;
    for (let i = start; i < end; i += 1) if (text.charCodeAt(i) === PIPE && text.charCodeAt(i - 1) !== BACKSLASH) pipes += 1;
    // Pipes at the row's two ends open and close it; every other one parts two cells.
    let cells = pipes + 1;
    if (text.charCodeAt(start) === PIPE) cells -= 1;
    if (end - start > 1 && text.charCodeAt(end - 1) === PIPE && text.charCodeAt(end - 2) !== BACKSLASH) cells -= 1;
    cells = Math.max(1, cells);

    if (this.columns > 0) this.cells += Math.max(this.columns, cells);
    else if (this.previousCells > 0 && (pipes > 0 || this.previousPiped)) {
      const columns = delimiterColumns(text, start, end);
      // The header row is the table's first row; the delimiter row lays out nothing.
      if (columns > 0) {
        this.columns = Math.max(columns, this.previousCells);
        this.cells += this.columns;
      }
    }
    this.previousCells = cells;
    this.previousPiped = pipes > 0;
  }
}

// The columns a delimiter row names (its runs of dashes), or 0 for any other line.
function delimiterColumns(text: string, start: number, end: number): number {
  let columns = 0;
  let inDashes = false;
  for (let i = start; i < end; i += 1) {
    const c = text.charCodeAt(i);
    if (c === DASH) {
      if (!inDashes) columns += 1;
      inDashes = true;
    } else if (c === PIPE) inDashes = false;
    else if (c !== COLON && !isBlankChar(c)) return 0;
  }
  return columns;
}
