// What the renderer redoes for block quotes and list items. It keeps one list
// of everything read so far and copies that whole list again each time a
// line ends quotes or list items without opening others in their place (a
// blank line or plain text after a quote, text after a list, a next item
// while the one before still holds a nested list or quote), and a line that
// continues a paragraph lazily (without its quote marks or indentation) walks
// back over the paragraph read so far. So thousands of such lines cost the
// square of the text's length whatever their nesting: `> a` and a blank line,
// 4,000 times, held the page for 20 seconds.
//
// `ContainerCost` follows the quotes and list items line by line as the
// renderer opens, continues and ends them, with the column each item's
// content begins at, and prices every line that makes it redo work at all
// that was read before it. Where a line can be read two ways, the reading
// that costs more is taken.

import { listMarkerEnd, opensHeadingFenceOrRule } from './blockStarts';

const QUOTE = 1;
const LIST = 2;
/** The width of an item that no longer takes indented lines. */
const NEVER = 1 << 30;
/** Levels followed; a text nested deeper is past the depth bound long before. */
const CAPACITY = 256;

// Whether a paragraph is open after the lines read so far.
const NO_PARAGRAPH = 0;
const PARAGRAPH = 1;
const PERHAPS = 2;

const isBlankChar = (c: number) => c === 32 || c === 9 || c === 13;
const isDigit = (c: number) => c >= 48 && c <= 57;

export class ContainerCost {
  private readonly types = new Uint8Array(CAPACITY);
  /**
   * How far an item's content begins from where the level holding it begins
   * its content: a line indented that far past that point continues the item.
   */
  private readonly widths = new Int32Array(CAPACITY);
  /** An item whose first line was empty: a blank line then ends it for indented lines. */
  private readonly emptyStart = new Uint8Array(CAPACITY);
  private size = 0;
  /** The quotes and list items begun so far. */
  begun = 0;
  /** An estimate of how long the renderer's list is after the lines read so far. */
  private events = 0;
  private paragraph = NO_PARAGRAPH;
  /** The fence character of a fenced code block open outside every quote and list. */
  private fenceChar = 0;
  private fenceLength = 0;
  // The reading position on the current line, its column (tabs to the next
  // multiple of 4), and the column the innermost level's content begins at.
  private i = 0;
  private col = 0;
  private base = 0;

  /** The work line text[from, to) makes the renderer redo, in entries of its list. */
  line(text: string, from: number, to: number): number {
    this.i = from;
    this.col = 0;
    this.base = 0;
    this.skipBlanks(text, to);
    if (this.fenceChar !== 0) {
      const run = this.runOf(text, to, this.fenceChar);
      if (this.col <= 3 && run >= this.fenceLength && this.blankFrom(text, this.i + run, to)) this.fenceChar = 0;
      this.events += 2;
      return 0;
    }
    const matched = this.continueLevels(text, to);
    const continued = matched === this.size;
    const blank = this.i >= to;
    const indent = this.col - this.base;
    const ends = !blank && indent <= 3 && this.endsParagraph(text, to);
    // Where every level goes on and a paragraph is open, the line's items must be able to interrupt it.
    const opened = blank || indent > 3 || ends ? 0 : this.readMarkers(text, to, continued && this.paragraph === PARAGRAPH);
    this.begun += opened;
    let cost = 0;
    let lazy = false;
    if (!continued) {
      if (opened > 0) {
        // A next item of a list continues that list, and ends what the item before held.
        if (this.types[matched] === LIST && this.types[this.size] === LIST && matched + 1 < this.size) cost = this.events;
        this.lift(matched, opened);
      } else {
        cost = this.events;
        lazy = !blank && !ends && this.paragraph !== NO_PARAGRAPH;
        // Text that may continue a paragraph lazily keeps every level open.
        if (!lazy) this.size = matched;
      }
    } else {
      this.size += opened;
    }
    if (ends && this.size === 0) this.openFence(text, to);
    this.events += 2 + 8 * this.size;
    this.paragraph = this.paragraphAfter(text, to, blank || ends, opened === 0 && (continued || lazy));
    return cost;
  }

  /** Walks the open levels the line continues; how many. */
  private continueLevels(text: string, to: number): number {
    const { types, widths, emptyStart } = this;
    let k = 0;
    for (; k < this.size; k += 1) {
      if (types[k] === QUOTE) {
        if (this.i >= to || this.col - this.base > 3 || text.charCodeAt(this.i) !== 62) break;
        this.passQuoteMark(text, to);
      } else if (this.i >= to) {
        if (emptyStart[k]) widths[k] = NEVER;
      } else {
        if (this.col - this.base < widths[k]!) break;
        emptyStart[k] = 0;
        this.base += widths[k]!;
      }
    }
    return k;
  }

  /**
   * Reads the quote marks and list markers at the reading position into the
   * levels above the stack (its own levels stay as they are until the line
   * is judged; `lift` then puts the new ones in place); how many.
   */
  private readMarkers(text: string, to: number, interrupting: boolean): number {
    const { types, widths, emptyStart } = this;
    let slot = this.size;
    while (this.i < to && this.col - this.base <= 3 && slot < CAPACITY) {
      const c = text.charCodeAt(this.i);
      if (c === 62) {
        types[slot] = QUOTE;
        this.passQuoteMark(text, to);
        slot += 1;
        continue;
      }
      if (this.endsParagraph(text, to)) break;
      const end = listMarkerEnd(text, this.i, to);
      if (end < 0) break;
      // Only a bullet or the number 1 opens an item that may interrupt a paragraph.
      const one = !isDigit(c) || (end - this.i === 2 && c === 49);
      const markerAt = this.i;
      const markerCol = this.col;
      const markerEnd = this.col + (end - this.i);
      this.i = end;
      this.col = markerEnd;
      this.skipBlanks(text, to);
      const empty = this.i >= to;
      // An empty item or one numbered other than 1 is text of the paragraph it would interrupt.
      if (interrupting && (empty || !one)) {
        this.i = markerAt;
        this.col = markerCol;
        break;
      }
      const spaces = this.col - markerEnd;
      types[slot] = LIST;
      emptyStart[slot] = empty ? 1 : 0;
      // Past four spaces the content is indented code, begun one column after the marker.
      const content = empty || spaces > 4 ? markerEnd + 1 : this.col;
      widths[slot] = content - this.base;
      this.base = content;
      slot += 1;
    }
    return slot - this.size;
  }

  /** Moves the `opened` levels read above the stack down onto level `at`. */
  private lift(at: number, opened: number): void {
    const from = this.size;
    this.types.copyWithin(at, from, from + opened);
    this.widths.copyWithin(at, from, from + opened);
    this.emptyStart.copyWithin(at, from, from + opened);
    this.size = at + opened;
  }

  /** How many quotes and list items are open after the lines read so far. */
  get depth(): number {
    return this.size;
  }

  /**
   * Whether a paragraph is open after the line: not after a blank line, a
   * heading, a fence or a rule; perhaps where the content may be a table,
   * HTML, indented code or an underline (or goes on from such a line);
   * otherwise surely.
   */
  private paragraphAfter(text: string, to: number, ends: boolean, goesOn: boolean): number {
    if (ends || this.i >= to) return NO_PARAGRAPH;
    // An item's own content may be the heading, fence or rule.
    if (this.col - this.base <= 3 && this.endsParagraph(text, to)) return NO_PARAGRAPH;
    const c = text.charCodeAt(this.i);
    if (c === 60 || c === 61 || c === 45) return PERHAPS;
    for (let k = this.i; k < to; k += 1) if (text.charCodeAt(k) === 124) return PERHAPS;
    if (goesOn && this.paragraph !== NO_PARAGRAPH) return this.paragraph;
    return this.col - this.base > 3 ? PERHAPS : PARAGRAPH;
  }

  /** A heading, a fence or a rule at the reading position: each ends a paragraph and never continues one. */
  private endsParagraph(text: string, to: number): boolean {
    return opensHeadingFenceOrRule(text, this.i, to);
  }

  private openFence(text: string, to: number): void {
    const c = text.charCodeAt(this.i);
    if (c !== 96 && c !== 126) return;
    this.fenceChar = c;
    this.fenceLength = this.runOf(text, to, c);
  }

  /** Past a ">" at the reading position; its content begins after one optional space. */
  private passQuoteMark(text: string, to: number): void {
    this.i += 1;
    this.col += 1;
    const spaced = this.i < to && (text.charCodeAt(this.i) === 32 || text.charCodeAt(this.i) === 9);
    this.base = this.col + (spaced ? 1 : 0);
    this.skipBlanks(text, to);
  }

  private skipBlanks(text: string, to: number): void {
    while (this.i < to) {
      const c = text.charCodeAt(this.i);
      if (c === 32) this.col += 1;
      else if (c === 9) this.col += 4 - (this.col & 3);
      else if (c !== 13) return;
      this.i += 1;
    }
  }

  /** The length of the run of `c` at the reading position. */
  private runOf(text: string, to: number, c: number): number {
    let k = this.i;
    while (k < to && text.charCodeAt(k) === c) k += 1;
    return k - this.i;
  }

  private blankFrom(text: string, from: number, to: number): boolean {
    for (let k = from; k < to; k += 1) if (!isBlankChar(text.charCodeAt(k))) return false;
    return true;
  }
}
