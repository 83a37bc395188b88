// The runs of emphasis, strike, code and link marks the renderer reads, and
// what each costs it inside a paragraph. Shared by the bound's count over
// the whole text and its count for each paragraph, so they agree on what a
// mark is.

const STAR = 42;
const UNDERSCORE = 95;
const TILDE = 126;
const BACKTICK = 96;
const OPEN_BRACKET = 91;
const CLOSE_BRACKET = 93;

export const isMark = (c: number) => c === STAR || c === UNDERSCORE || c === TILDE || c === BACKTICK || c === OPEN_BRACKET || c === CLOSE_BRACKET;
const isAsciiWordChar = (c: number) => (c >= 48 && c <= 57) || ((c | 32) >= 97 && (c | 32) <= 122);

/**
 * Whether the mark at `i` of the line text[from, to) begins a run the
 * renderer weighs as one mark: every bracket does; a run of "*", "_", "~" or
 * "`" once, at its first character; a run of "_" between two letters or
 * digits not at all, as it can neither open nor close emphasis.
 */
export function beginsMark(text: string, i: number, from: number, to: number): boolean {
  const c = text.charCodeAt(i);
  if (c === OPEN_BRACKET || c === CLOSE_BRACKET) return true;
  if (i > from && text.charCodeAt(i - 1) === c) return false;
  if (c !== UNDERSCORE || i === from || !isAsciiWordChar(text.charCodeAt(i - 1))) return true;
  let end = i;
  while (end < to && text.charCodeAt(end) === UNDERSCORE) end += 1;
  return end >= to || !isAsciiWordChar(text.charCodeAt(end));
}

// What stands on either side of a run: a line's ends count as blank.
const BLANK = 0;
const PUNCTUATION = 1;
const OTHER = 2;

function kindOf(c: number): number {
  if (Number.isNaN(c) || c === 32 || c === 9 || c === 10 || c === 13) return BLANK;
  const ascii = c < 128;
  if (ascii && !isAsciiWordChar(c) && c > 32 && c !== 127) return PUNCTUATION;
  return OTHER;
}

/**
 * The weight of the marks in one paragraph, run by run. Inside a paragraph
 * the renderer looks back from every run that may close emphasis or strike
 * for one that opened it: one left open just before is found at once, but a
 * run that finds nothing walks back over the whole paragraph, and a run left
 * open is passed by every later one that looks further back. So a run that
 * opens, or neither opens nor closes, weighs one; a run that closes one its
 * mark left open nothing (the pair is weighed already); a run that could
 * close but finds nothing open two. A code span pairs a run of backticks
 * with the next run of the same length; a bracket weighs one. A paragraph
 * thus holds twice as many emphasis runs that pair up as runs that find
 * nothing, and any number of closed code spans (the whole text's count
 * still weighs them).
 */
export class ParagraphMarks {
  /** The weight of the paragraph read so far. */
  weight = 0;
  private readonly open = new Map<number, number>();
  /** The length of the backtick run an open code span waits for; 0 when none is open. */
  private codeOpen = 0;

  /** A paragraph begins: nothing is open. */
  reset(): void {
    this.weight = 0;
    this.open.clear();
    this.codeOpen = 0;
  }

  /** Weighs the run that begins at `i` of the line text[from, to) (where `beginsMark` holds). */
  run(text: string, i: number, from: number, to: number): void {
    const c = text.charCodeAt(i);
    if (c === OPEN_BRACKET || c === CLOSE_BRACKET) {
      this.weight += 1;
      return;
    }
    let end = i;
    while (end < to && text.charCodeAt(end) === c) end += 1;
    if (c === BACKTICK) {
      const length = end - i;
      // A code span is found reading forward, without looking back: once
      // closed it weighs nothing here; one left open is read to the end.
      if (this.codeOpen === length) {
        this.codeOpen = 0;
        this.weight -= 1;
      } else {
        if (this.codeOpen === 0) this.codeOpen = length;
        this.weight += 1;
      }
      return;
    }
    const before = i > from ? kindOf(text.charCodeAt(i - 1)) : BLANK;
    const after = end < to ? kindOf(text.charCodeAt(end)) : BLANK;
    const leftFlanking = after !== BLANK && (after !== PUNCTUATION || before !== OTHER);
    const rightFlanking = before !== BLANK && (before !== PUNCTUATION || after !== OTHER);
    const opens = c === UNDERSCORE ? leftFlanking && (!rightFlanking || before === PUNCTUATION) : leftFlanking;
    const closes = c === UNDERSCORE ? rightFlanking && (!leftFlanking || after === PUNCTUATION) : rightFlanking;
    const openRuns = this.open.get(c) ?? 0;
    if (closes && openRuns > 0) {
      this.open.set(c, openRuns - 1);
      return;
    }
    this.weight += closes ? 2 : 1;
    if (opens) this.open.set(c, openRuns + 1);
  }
}
