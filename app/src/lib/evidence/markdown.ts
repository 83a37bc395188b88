// The small markdown reader the evidence parsers share. Every function is
// linear in its input (files up to 2 MiB are read while a screen renders),
// so nothing here uses a pattern that can backtrack over a long line.

export interface SourceLine {
  readonly text: string;
  /** 1-based. */
  readonly line: number;
  /** Inside a fenced code block, the fence lines included. */
  readonly fenced: boolean;
}

export interface MdSection {
  readonly level: number;
  readonly title: string;
  readonly rawTitle: string;
  readonly line: number;
  /** The section's last line. */
  readonly endLine: number;
  readonly body: string;
  readonly bodyLine: number;
  readonly raw: string;
}

export interface MdRow {
  readonly cells: readonly string[];
  readonly line: number;
  readonly ragged: boolean;
}

export interface MdTable {
  readonly headers: readonly string[];
  readonly rows: readonly MdRow[];
  readonly line: number;
}

export interface MdTask {
  readonly checked: boolean;
  readonly text: string;
  readonly detail: string;
  readonly line: number;
  readonly indent: number;
}

// ---- Characters --------------------------------------------------------------

/** The characters `\s` matches, by code. */
export function isSpaceCode(c: number): boolean {
  return (
    c === 32 ||
    (c >= 9 && c <= 13) ||
    c === 0xa0 ||
    c === 0x1680 ||
    (c >= 0x2000 && c <= 0x200a) ||
    c === 0x2028 ||
    c === 0x2029 ||
    c === 0x202f ||
    c === 0x205f ||
    c === 0x3000 ||
    c === 0xfeff
  );
}

/**
 * The text in lower case. The engine hands back a one-byte text that has
 * nothing to change as it is, but copies every two-byte one, and a dash or a
 * middle dot makes a line two-byte: so a text whose characters all stay as
 * they are (no capital, only punctuation beyond ASCII that has no case) is
 * answered as it is.
 */
export function lowerCase(text: string): string {
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (c < 0x80 ? c >= 65 && c <= 90 : !(c <= 0xbf || (c >= 0x2000 && c <= 0x206f))) return text.toLowerCase();
  }
  return text;
}

// ---- Lines and fences ------------------------------------------------------

/** The marker character of the fence line text[from, to) ("`" or "~"), or 0. */
function fenceMarker(text: string, from: number, to: number): number {
  let i = from;
  while (i < from + 3 && i < to && text.charCodeAt(i) === 32) i += 1;
  if (i + 2 >= to) return 0;
  const c = text.charCodeAt(i);
  if (c !== 96 && c !== 126) return 0;
  return text.charCodeAt(i + 1) === c && text.charCodeAt(i + 2) === c ? c : 0;
}

/** Lines as the reader's walks see them: by index, 0-based. */
interface LineSource {
  readonly count: number;
  text(i: number): string;
  fenced(i: number): boolean;
  /** The 1-based line number. */
  line(i: number): number;
  /** Whether line i holds a "|", read without cutting the line out. */
  hasPipe(i: number): boolean;
  /** Whether line i is a table's delimiter row. */
  isDelimiter(i: number): boolean;
  /** Line i's cells as `splitRow` gives them, at most `max`. */
  cells(i: number, max: number): string[];
}

// The text with the carriage return of each CRLF pair left out, copied by
// code units in blocks: a file of short lines would otherwise become one
// small string per line (a split) or a replacement per line.
function withoutReturns(source: string): string {
  const block = new Uint16Array(8192);
  const parts: string[] = [];
  let n = 0;
  for (let i = 0; i < source.length; i += 1) {
    const c = source.charCodeAt(i);
    if (c === 13 && source.charCodeAt(i + 1) === 10) continue;
    block[n++] = c;
    if (n === block.length) {
      parts.push(fromCodes(block));
      n = 0;
    }
  }
  parts.push(fromCodes(block.subarray(0, n)));
  return parts.join('');
}
const fromCodes = (codes: Uint16Array) => String.fromCharCode.apply(null, codes as unknown as number[]);

// Where each line of a text starts and ends, and whether it is fenced, with
// no object per line: a file is read without first building a copy of it.
class LineIndex implements LineSource {
  readonly count: number;
  readonly starts: Int32Array;
  readonly ends: Int32Array;
  private readonly fences: Uint8Array;
  readonly hasReturns: boolean;

  constructor(readonly source: string) {
    let count = 1;
    for (let nl = source.indexOf('\n'); nl >= 0; nl = source.indexOf('\n', nl + 1)) count += 1;
    this.count = count;
    this.starts = new Int32Array(count);
    this.ends = new Int32Array(count);
    this.fences = new Uint8Array(count);
    let returns = false;
    let open = 0;
    let from = 0;
    for (let k = 0; k < count; k += 1) {
      const nl = source.indexOf('\n', from);
      let stop = nl < 0 ? source.length : nl;
      if (stop > from && source.charCodeAt(stop - 1) === 13) {
        stop -= 1;
        returns = true;
      }
      this.starts[k] = from;
      this.ends[k] = stop;
      const marker = fenceMarker(source, from, stop);
      if (open === 0) {
        if (marker !== 0) {
          open = marker;
          this.fences[k] = 1;
        }
      } else {
        this.fences[k] = 1;
        if (marker === open) open = 0;
      }
      from = nl + 1;
    }
    this.hasReturns = returns;
  }

  text(i: number): string {
    return this.source.slice(this.starts[i]!, this.ends[i]!);
  }
  /**
   * The texts of lines [from, to) joined with line feeds, cut from the text
   * in one piece. With carriage returns they are cut from a copy without
   * them, made once for the file, so a CRLF line costs what an LF line does.
   */
  span(from: number, to: number): string {
    if (!this.hasReturns) return this.source.slice(this.starts[from]!, this.ends[to - 1]!);
    const { text, dropped } = (this.withoutReturns ??= this.dropReturns());
    return text.slice(this.starts[from]! - dropped[from]!, this.ends[to - 1]! - dropped[to - 1]!);
  }
  private withoutReturns: { text: string; dropped: Int32Array } | null = null;
  // The text with each line's dropped carriage return left out, and for each
  // line how many were left out before it.
  private dropReturns(): { text: string; dropped: Int32Array } {
    const dropped = new Int32Array(this.count);
    let n = 0;
    for (let k = 0; k < this.count; k += 1) {
      dropped[k] = n;
      if (this.source.charCodeAt(this.ends[k]!) === 13) n += 1;
    }
    return { text: withoutReturns(this.source), dropped };
  }
  fenced(i: number): boolean {
    return this.fences[i] === 1;
  }
  line(i: number): number {
    return i + 1;
  }
  hasPipe(i: number): boolean {
    const end = this.ends[i]!;
    for (let k = this.starts[i]!; k < end; k += 1) if (this.source.charCodeAt(k) === 124) return true;
    return false;
  }
  isDelimiter(i: number): boolean {
    return isDelimiterRange(this.source, this.starts[i]!, this.ends[i]!);
  }
  cells(i: number, max: number): string[] {
    return cellsIn(this.source, this.starts[i]!, this.ends[i]!, max);
  }
  /**
   * The first character of line i after its leading white space (a heading's
   * "#" comes after at most three spaces, a task's bullet after any indent), so
   * lines that can be neither are never cut out of the text.
   */
  lead(i: number): number {
    const end = this.ends[i]!;
    let k = this.starts[i]!;
    while (k < end && isSpaceCode(this.source.charCodeAt(k))) k += 1;
    return k < end ? this.source.charCodeAt(k) : -1;
  }
}

function sourceOf(lines: readonly SourceLine[]): LineSource {
  return {
    count: lines.length,
    text: (i) => lines[i]!.text,
    fenced: (i) => lines[i]!.fenced,
    line: (i) => lines[i]!.line,
    hasPipe: (i) => lines[i]!.text.includes('|'),
    isDelimiter: (i) => isDelimiterRow(lines[i]!.text),
    cells: (i, max) => splitRow(lines[i]!.text, max),
  };
}

function linesOf(index: LineIndex): SourceLine[] {
  const out: SourceLine[] = new Array(index.count);
  for (let i = 0; i < index.count; i += 1) out[i] = { text: index.text(i), line: i + 1, fenced: index.fenced(i) };
  return out;
}

export function scan(text: string): SourceLine[] {
  return linesOf(new LineIndex(text));
}

export function isBlank(text: string | null | undefined): boolean {
  return text == null || text.trim() === '';
}

// ---- Inline markup ---------------------------------------------------------

function dropComments(text: string): string {
  let out = '';
  let from = 0;
  for (;;) {
    const start = text.indexOf('<!--', from);
    if (start < 0) break;
    const end = text.indexOf('-->', start + 4);
    if (end < 0) break; // an unclosed comment is text, and no later one can close
    out += text.slice(from, start) + ' ';
    from = end + 3;
  }
  return out + text.slice(from);
}

// Images become their alternative text and links their text. A bracket
// without a following "(…)" stays as written. Each search remembers what it
// found, so a long run of brackets is read once.
function dropLinks(text: string): string {
  if (text.indexOf('](') < 0) return text;
  let out = '';
  let from = 0; // the text before `from` is in `out`
  let i = 0;
  let close = -1; // the first "]" after the latest "["
  let nextOpen = -1; // the first "[" after the latest "["
  let paren = -1; // the first ")" at or after the latest search start; -2: none left
  while (i < text.length) {
    const open = text.indexOf('[', i);
    if (open < 0) break;
    if (close <= open) close = text.indexOf(']', open + 1);
    if (close < 0) break;
    if (text.charCodeAt(close + 1) === 40) {
      if (nextOpen <= open) nextOpen = text.indexOf('[', open + 1);
      if (nextOpen < 0 || nextOpen > close) {
        if (paren !== -2 && paren < close + 2) paren = text.indexOf(')', close + 2);
        if (paren === -1) paren = -2;
        if (paren >= 0) {
          const bang = open > i && text[open - 1] === '!' ? 1 : 0;
          out += text.slice(from, open - bang) + text.slice(open + 1, close);
          from = i = paren + 1;
          continue;
        }
      }
    }
    i = open + 1;
  }
  return from === 0 ? text : out + text.slice(from);
}

const opensBefore = (text: string, i: number) => i === 0 || text[i - 1] === '(' || isSpaceCode(text.charCodeAt(i - 1));
const closesAfter = (text: string, i: number) => i + 1 >= text.length || /[\s).,;:!?]/.test(text[i + 1]!);

// Unwraps an underscore pair around text and leaves every other underscore,
// so NEXT_PUBLIC_URL survives whole. The closer search only moves forward:
// once no closer is left, no later opener can pair either.
function unwrapUnderscores(text: string): string {
  const n = text.length;
  let out = '';
  let from = 0;
  for (let i = text.indexOf('_'); i >= 0; i = text.indexOf('_', i + 1)) {
    if (!opensBefore(text, i)) continue;
    if (i + 1 >= n || isSpaceCode(text.charCodeAt(i + 1)) || text[i + 1] === '_') continue;
    let close = text.indexOf('_', i + 2);
    while (close >= 0 && !closesAfter(text, close)) close = text.indexOf('_', close + 1);
    if (close < 0) break;
    out += text.slice(from, i) + text.slice(i + 1, close);
    from = close + 1;
    i = close;
  }
  return from === 0 ? text : out + text.slice(from);
}

const NEEDS_FOLD = /[^\S ]| {2}/;

function foldSpace(text: string): string {
  return NEEDS_FOLD.test(text) ? text.replace(/\s+/g, ' ').trim() : text.trim();
}

// "<", "]", "_", "`", "*", "~" and "\\": where inline markup can begin or end.
const isMarkupCode = (c: number) => c === 60 || c === 93 || c === 95 || c === 96 || c === 42 || c === 126 || c === 92;

/** Whether the text holds a character `plain` may act on. */
function hasMarkup(text: string): boolean {
  for (let i = 0; i < text.length; i += 1) if (isMarkupCode(text.charCodeAt(i))) return true;
  return false;
}

// The common case read in one pass of the characters instead of two
// patterns: -1 when the text holds a markup character, else 1 when its white
// space needs folding (a run of two, or any but a space) and 0 when trimming
// is all it needs.
function shapeOf(text: string): number {
  let fold = 0;
  let afterSpace = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (isMarkupCode(c)) return -1;
    if (c === 32) {
      if (afterSpace) fold = 1;
      afterSpace = true;
    } else {
      afterSpace = false;
      if (fold === 0 && isSpaceCode(c)) fold = 1;
    }
  }
  return fold;
}

/** Inline markup to plain text. */
export function plain(text: string | null | undefined): string {
  if (text == null || text === '') return '';
  // Most cells and titles carry no markup at all; only the white space needs folding then.
  const shape = shapeOf(text);
  if (shape >= 0) return shape === 1 ? text.replace(/\s+/g, ' ').trim() : text.trim();
  let t = dropComments(text);
  t = dropLinks(t);
  if (t.indexOf('_') >= 0) t = unwrapUnderscores(t);
  t = t.replace(/[`*~]+/g, '');
  if (t.indexOf('\\') >= 0) t = t.replace(/\\([|`*_~[\]])/g, '$1');
  return foldSpace(t);
}

// ---- Words -----------------------------------------------------------------

/**
 * The stemmer on text[from, to): where the characters it keeps end, doubled,
 * plus one when a "y" follows them (…ies becomes …y). `stem` and the readers
 * that look words up without cutting them out share it.
 */
export function stemRange(t: string, from: number, to: number): number {
  const length = to - from;
  if (length <= 3) return to * 2;
  if (endsWith(t, to, 'ies')) return (to - 3) * 2 + 1;
  if (endsWith(t, to, 'sses')) return (to - 2) * 2;
  if (endsWith(t, to, 'ing') && length > 5) return (to - 3) * 2;
  if (endsWith(t, to, 'ed') && length > 4) return (to - 2) * 2;
  if (endsWith(t, to, 's') && !endsWith(t, to, 'ss')) return (to - 1) * 2;
  return to * 2;
}

// Only called on words longer than any suffix tested, so `to - s.length` stays in the word.
const endsWith = (t: string, to: number, s: string) => t.startsWith(s, to - s.length);

function stem(word: string): string {
  const cut = stemRange(word, 0, word.length);
  const end = Math.floor(cut / 2);
  if (cut % 2 === 1) return word.slice(0, end) + 'y';
  return end === word.length ? word : word.slice(0, end);
}

const isWordCode = (c: number) => (c >= 97 && c <= 122) || (c >= 48 && c <= 57) || c === 43;

/** Calls `take` with the bounds of each word of a lower-cased text, in order. */
export function eachWordRange(t: string, take: (from: number, to: number) => void): void {
  let start = -1;
  for (let i = 0; i <= t.length; i += 1) {
    if (i < t.length && isWordCode(t.charCodeAt(i))) {
      if (start < 0) start = i;
    } else if (start >= 0) {
      take(start, i);
      start = -1;
    }
  }
}

// Calls `take` with each word of the text, stemmed, in order.
function eachToken(text: string | null | undefined, take: (word: string) => void): void {
  eachPlainToken(plain(text), take);
}

/** Calls `take` with each word, stemmed, of a text already through `plain`. */
export function eachPlainToken(plainText: string, take: (word: string) => void): void {
  const t = lowerCase(plainText);
  eachWordRange(t, (from, to) => take(stem(t.slice(from, to))));
}

export function tokens(text: string | null | undefined): string[] {
  const out: string[] = [];
  eachToken(text, (w) => out.push(w));
  return out;
}

export function tokenSet(text: string | null | undefined): Set<string> {
  const out = new Set<string>();
  eachToken(text, (w) => out.add(w));
  return out;
}


// ---- Headings and sections -------------------------------------------------

interface Heading {
  readonly level: number;
  readonly rawTitle: string;
  readonly index: number;
}

function headingOf(t: string, fenced: boolean, index: number): Heading | null {
  if (fenced) return null;
  let i = 0;
  while (i < 3 && t.charCodeAt(i) === 32) i += 1;
  if (t.charCodeAt(i) !== 35) return null;
  let level = 0;
  while (t.charCodeAt(i + level) === 35) level += 1;
  if (level > 6) return null;
  const after = i + level;
  if (after >= t.length || !isSpaceCode(t.charCodeAt(after))) return null;
  let title = t.slice(after).trim();
  // A closing run of "#" (after white space, or the whole title) is dropped.
  let end = title.length;
  while (end > 0 && title.charCodeAt(end - 1) === 35) end -= 1;
  if (end === 0) title = '';
  else if (end < title.length && isSpaceCode(title.charCodeAt(end - 1))) title = title.slice(0, end).trimEnd();
  return { level, rawTitle: title, index };
}

export function isHeadingLine(l: SourceLine): boolean {
  return headingOf(l.text, l.fenced, 0) !== null;
}

// The texts of lines [from, to) joined with line feeds.
type JoinLines = (from: number, to: number) => string;

function joinTexts(lines: LineSource): JoinLines {
  return (from, to) => {
    let out = '';
    for (let i = from; i < to; i += 1) out += i === from ? lines.text(i) : '\n' + lines.text(i);
    return out;
  };
}

function sectionsOf(lines: LineSource, heads: readonly Heading[], join: JoinLines): MdSection[] {
  const ends = new Array<number>(heads.length).fill(lines.count);
  const open: number[] = [];
  heads.forEach((h, k) => {
    while (open.length > 0 && heads[open[open.length - 1]!]!.level >= h.level) ends[open.pop()!] = h.index;
    open.push(k);
  });
  return heads.map((h, k) => {
    const end = ends[k]!;
    const hasBody = end > h.index + 1;
    const line = lines.line(h.index);
    return {
      level: h.level,
      title: plain(h.rawTitle),
      rawTitle: h.rawTitle,
      line,
      endLine: lines.line(end - 1),
      body: hasBody ? join(h.index + 1, end) : '',
      bodyLine: line + 1,
      raw: hasBody ? join(h.index, end) : lines.text(h.index),
    };
  });
}

export function sections(list: readonly SourceLine[]): MdSection[] {
  const lines = sourceOf(list);
  const heads: Heading[] = [];
  list.forEach((l, i) => {
    const h = headingOf(l.text, l.fenced, i);
    if (h) heads.push(h);
  });
  return sectionsOf(lines, heads, joinTexts(lines));
}

export function findSection(list: readonly MdSection[], pattern: RegExp): MdSection | null {
  return list.find((s) => pattern.test(s.title)) ?? null;
}

// ---- Pipe tables -----------------------------------------------------------

// The cells of the row s[from, to) in order (see `splitRow`), at most `max`
// of them. The row and each cell are trimmed by moving indices, so each cell
// is cut from the text once, and a row is never cut out as a whole first.
function cellsIn(s: string, from: number, to: number, max: number): string[] {
  const cells: string[] = [];
  while (from < to && isSpaceCode(s.charCodeAt(from))) from += 1;
  while (to > from && isSpaceCode(s.charCodeAt(to - 1))) to -= 1;
  if (from < to && s.charCodeAt(from) === 124) from += 1;
  if (to > from && s.charCodeAt(to - 1) === 124 && !(to - 2 >= from && s.charCodeAt(to - 2) === 92)) to -= 1;
  let start = from;
  let escaped = false;
  for (let i = from; i <= to; i += 1) {
    if (i < to) {
      const c = s.charCodeAt(i);
      if (c === 92 && i + 1 < to) {
        escaped = true;
        i += 1;
        continue;
      }
      if (c !== 124) continue;
    }
    // Unescaping never makes or removes white space at a cell's ends, so trimming first is the same.
    let a = start;
    let b = i;
    while (a < b && isSpaceCode(s.charCodeAt(a))) a += 1;
    while (b > a && isSpaceCode(s.charCodeAt(b - 1))) b -= 1;
    const raw = s.slice(a, b);
    if (cells.push(escaped ? unescapePipes(raw) : raw) >= max) break;
    start = i + 1;
    escaped = false;
  }
  return cells;
}

// "\|" becomes "|"; every other backslash pair stays as written.
function unescapePipes(raw: string): string {
  let out = '';
  for (let i = 0; i < raw.length; i += 1) {
    if (raw.charCodeAt(i) === 92 && i + 1 < raw.length) {
      out += raw[i + 1] === '|' ? '|' : raw[i]! + raw[i + 1]!;
      i += 1;
    } else out += raw[i];
  }
  return out;
}

/** The row's cells; with `max`, only the first `max` (a long row is read no further). */
export function splitRow(row: string, max = Infinity): string[] {
  return cellsIn(row, 0, row.length, max);
}

// Whether cell[from, to) (untrimmed) is one or more "-" with an optional ":" at either end.
function isDelimiterCell(s: string, from: number, to: number): boolean {
  while (from < to && isSpaceCode(s.charCodeAt(from))) from += 1;
  while (to > from && isSpaceCode(s.charCodeAt(to - 1))) to -= 1;
  if (from < to && s.charCodeAt(from) === 58) from += 1;
  if (to > from && s.charCodeAt(to - 1) === 58) to -= 1;
  if (from === to) return false;
  for (let k = from; k < to; k += 1) if (s.charCodeAt(k) !== 45) return false;
  return true;
}

// A delimiter row, read where it stands in s[from, to) without cutting its
// cells out. Its cells split as `splitRow` splits them; a backslash anywhere
// leaves a cell that is not all dashes (an escaped pair stays two characters,
// or becomes a "|"), so it answers no at once.
function isDelimiterRange(s: string, from: number, to: number): boolean {
  while (from < to && isSpaceCode(s.charCodeAt(from))) from += 1;
  while (to > from && isSpaceCode(s.charCodeAt(to - 1))) to -= 1;
  if (from === to) return false;
  let piped = s.charCodeAt(from) === 45;
  for (let k = from; k < to && !piped; k += 1) piped = s.charCodeAt(k) === 124;
  if (!piped) return false;
  if (s.charCodeAt(from) === 124) from += 1;
  if (to > from && s.charCodeAt(to - 1) === 124 && !(to - 2 >= from && s.charCodeAt(to - 2) === 92)) to -= 1;
  let start = from;
  for (let k = from; k <= to; k += 1) {
    const c = k < to ? s.charCodeAt(k) : 124;
    if (c === 92) return false;
    if (c !== 124) continue;
    if (!isDelimiterCell(s, start, k)) return false;
    start = k + 1;
  }
  return true;
}

export function isDelimiterRow(text: string): boolean {
  return isDelimiterRange(text, 0, text.length);
}

/** A table's header as the reader meets it, before any of its rows. */
export interface MdTableHead {
  readonly headers: readonly string[];
  readonly line: number;
}

/**
 * Asked at each table's header how its rows are taken: a function that
 * receives each row as it is read, or null to pass the rows over unsplit.
 * A parser that needs one table's rows then never holds the others'.
 */
export type TableTaker = (head: MdTableHead) => ((row: MdRow) => void) | null;

// Reads tables line by line, fed in order; `end` closes the one still open.
// Without a taker every table is kept in `found`.
class TableReader {
  readonly found: MdTable[] = [];
  private headers: readonly string[] | null = null;
  private rows: MdRow[] = [];
  private line = 0;
  private delimiter = -1;
  private takeRow: ((row: MdRow) => void) | null = null;
  // A file's tables tend to repeat a handful of header rows: each distinct one is split and read once.
  private readonly knownHeaders = new Map<string, readonly string[]>();

  constructor(
    private readonly lines: LineSource,
    private readonly take: TableTaker | null = null,
  ) {}

  /** Line i, whose fence the caller has already read; its text is cut out only when it holds a "|". */
  feed(i: number, fenced: boolean): void {
    // A line that holds a "|" is never blank.
    const piped = !fenced && this.lines.hasPipe(i);
    if (this.headers) {
      if (i === this.delimiter) return;
      if (piped) {
        if (this.take && !this.takeRow) return; // a table nobody takes: its extent is all that counts
        // One cell past the header's width is enough to tell a ragged row.
        const width = this.headers.length;
        const cells = this.lines.cells(i, width + 1);
        const ragged = cells.length !== width;
        if (cells.length > width) cells.length = width;
        while (cells.length < width) cells.push('');
        const row: MdRow = { cells, line: this.lines.line(i), ragged };
        if (this.takeRow) this.takeRow(row);
        else this.rows.push(row);
        return;
      }
      this.end();
    }
    if (!piped || i + 1 >= this.lines.count || this.lines.fenced(i + 1) || !this.lines.isDelimiter(i + 1)) return;
    this.headers = this.headersOf(this.lines.text(i));
    this.line = this.lines.line(i);
    this.delimiter = i + 1;
    if (this.take) this.takeRow = this.take({ headers: this.headers, line: this.line });
  }

  private headersOf(text: string): readonly string[] {
    let headers = this.knownHeaders.get(text);
    if (!headers) this.knownHeaders.set(text, (headers = splitRow(text).map((h) => plain(h))));
    return headers;
  }

  end(): void {
    if (this.headers && !this.take) this.found.push({ headers: this.headers, rows: this.rows, line: this.line });
    this.headers = null;
    this.rows = [];
    this.takeRow = null;
  }
}

export function tables(list: readonly SourceLine[]): MdTable[] {
  const reader = new TableReader(sourceOf(list));
  for (let i = 0; i < list.length; i += 1) reader.feed(i, list[i]!.fenced);
  reader.end();
  return reader.found;
}

export type HeaderTest = RegExp | ((header: string) => boolean);

// A table's headers never change once read, so they are lower-cased once and
// each test's answer is kept per table.
const columnCache = new WeakMap<MdTableHead, { lower: string[]; known: Map<HeaderTest, number> }>();

export function column(table: MdTableHead, test: HeaderTest): number {
  let cache = columnCache.get(table);
  if (!cache) columnCache.set(table, (cache = { lower: table.headers.map((h) => h.toLowerCase()), known: new Map() }));
  const hit = cache.known.get(test);
  if (hit !== undefined) return hit;
  const index = typeof test === 'function' ? cache.lower.findIndex(test) : cache.lower.findIndex((h) => test.test(h));
  cache.known.set(test, index);
  return index;
}

/**
 * Finds columns of one table by header meaning, as `column` does, for a
 * caller that asks each test once: nothing is kept beside the table.
 */
export function columnFinder(table: MdTableHead): (test: HeaderTest) => number {
  const lower = table.headers.map((h) => h.toLowerCase());
  return (test) => (typeof test === 'function' ? lower.findIndex(test) : lower.findIndex((h) => test.test(h)));
}

/** The cell of a column found once with `column` (-1: none, so empty). */
export function cellAt(row: MdRow, index: number): string {
  return index < 0 ? '' : (row.cells[index] ?? '');
}

export function cell(table: MdTable, row: MdRow, test: HeaderTest): string {
  const i = column(table, test);
  return i < 0 ? '' : (row.cells[i] ?? '');
}

// `plain` never removes a leading letter or digit and creates a word only by
// dropping "*", "`", "~" or link brackets, so a row that starts with a letter
// or digit and holds none of those nor "here" cannot read as a placeholder,
// unless it may begin "add", "your" or "project-specific". A first cell with
// no markup at all keeps its first letters through `plain`, so those tell.
// "*", "`", "~" or "[", or "here" in any case.
function mayFormHere(cell: string): boolean {
  for (let i = 0; i < cell.length; i += 1) {
    const c = cell.charCodeAt(i);
    if (c === 42 || c === 96 || c === 126 || c === 91) return true;
    if ((c | 32) === 104 && (cell.charCodeAt(i + 1) | 32) === 101 && (cell.charCodeAt(i + 2) | 32) === 114 && (cell.charCodeAt(i + 3) | 32) === 101)
      return true;
  }
  return false;
}
const PLACEHOLDER_HEADS: Readonly<Record<number, string>> = { 97: 'add', 121: 'you', 112: 'pro' };
function surelyNoPlaceholder(cells: readonly string[]): boolean {
  const first = cells[0] ?? '';
  const c = first.charCodeAt(0);
  const l = c | 32;
  const alnum = (c >= 48 && c <= 57) || (l >= 97 && l <= 122);
  if (!alnum) return false;
  const head = PLACEHOLDER_HEADS[l];
  if (head !== undefined && (hasMarkup(first) || first.slice(0, 3).toLowerCase() === head)) return false;
  for (const cell of cells) if (mayFormHere(cell)) return false;
  return true;
}

export function isPlaceholderRow(row: MdRow): boolean {
  if (surelyNoPlaceholder(row.cells)) return false;
  const t = plain(row.cells.join(' ')).toLowerCase();
  if (t === '') return true;
  const s = t.startsWith('(') ? t.slice(1) : t;
  if (/^(add|your|project-specific)(?![a-z0-9_])/.test(s)) return true;
  if (s.startsWith('…') || s.startsWith('...')) return true;
  const add = t.indexOf('add ');
  return add >= 0 && (t.indexOf('row here', add + 4) >= 0 || t.indexOf('rows here', add + 4) >= 0);
}

// ---- Task lists ------------------------------------------------------------

const TASK = /^(\s*)[-*+]\s+\[([ xX])\]\s*(.*)$/;
const BULLET = /^\s*[-*+]\s+/;

function indentOf(text: string): number {
  let i = 0;
  while (i < text.length && isSpaceCode(text.charCodeAt(i))) i += 1;
  return i;
}

// The task starting at line i (its text and fence already read), or null; its
// continuation ends at the first line that cannot belong to it, so each task
// reads only its own lines.
function taskAt(lines: LineSource, i: number, text: string, fenced: boolean): MdTask | null {
  if (fenced) return null;
  const first = text.charCodeAt(indentOf(text));
  if (first !== 45 && first !== 42 && first !== 43) return null;
  const m = TASK.exec(text);
  if (!m) return null;
  const indent = m[1]!.length;
  const { item, detail } = splitDetail(m[3]!);
  const extra: string[] = [];
  for (let j = i + 1; j < lines.count; j += 1) {
    const c = lines.text(j);
    if (isBlank(c)) {
      if (j + 1 >= lines.count) break;
      const next = lines.text(j + 1);
      if (isBlank(next) || (!lines.fenced(j + 1) && indentOf(next) <= indent)) break;
      continue;
    }
    const cFenced = lines.fenced(j);
    if (!cFenced && (headingOf(c, false, 0) !== null || indentOf(c) <= indent)) break;
    const t = plain(c.replace(BULLET, ''));
    if (t !== '') extra.push(t);
  }
  return {
    checked: m[2] !== ' ',
    text: item,
    // The continuation texts are never empty.
    // Joined in one go, so the detail is one piece of text rather than pieces to flatten later.
    detail: extra.length === 0 ? detail : (detail === '' ? extra : [detail, ...extra]).join(' · '),
    line: lines.line(i),
    indent,
  };
}

export function tasks(list: readonly SourceLine[]): MdTask[] {
  const lines = sourceOf(list);
  const out: MdTask[] = [];
  for (let i = 0; i < list.length; i += 1) {
    const t = taskAt(lines, i, list[i]!.text, list[i]!.fenced);
    if (t) out.push(t);
  }
  return out;
}

const SEPARATORS = [/\s[—–]\s/, /\s-\s/, /:\s/];

export function splitDetail(text: string): { item: string; detail: string } {
  let at = -1;
  let len = 0;
  for (const sep of SEPARATORS) {
    const m = sep.exec(text);
    if (m && (at < 0 || m.index < at)) {
      at = m.index;
      len = m[0].length;
    }
  }
  if (at <= 0) return { item: plain(text), detail: '' };
  const detail = plain(text.slice(at + len));
  if (detail === '') return { item: plain(text), detail: '' };
  return { item: plain(text.slice(0, at)), detail };
}

// ---- The whole document in one walk ----------------------------------------

/** A file read once: its lines and everything the parsers look for in them. */
export interface MdDocument {
  /** Every line as a record (built on first use; the walks below do not need it). */
  readonly lines: readonly SourceLine[];
  readonly lineCount: number;
  /** The text of line `index` (0-based), carriage return dropped. */
  lineText(index: number): string;
  lineFenced(index: number): boolean;
  readonly sections: readonly MdSection[];
  /** Empty when the caller took the tables' rows as they were read, or left them for `readTables`. */
  readonly tables: readonly MdTable[];
  /** Empty when read for its sections only. */
  readonly tasks: readonly MdTask[];
  /** Walks the lines for tables, handing each table's rows to `take` as they are read. */
  readTables(take: TableTaker): void;
}

export interface ReadOptions {
  /** Takes each table's rows as they are read instead of keeping the tables. */
  readonly takeTables?: TableTaker;
  /**
   * The headings and sections only: for a caller that knows which tables it
   * wants only once it has seen the sections, and then calls `readTables`.
   */
  readonly sectionsOnly?: boolean;
}

class ReadDocument implements MdDocument {
  private allLines: SourceLine[] | null = null;
  constructor(
    private readonly index: LineIndex,
    readonly sections: readonly MdSection[],
    readonly tables: readonly MdTable[],
    readonly tasks: readonly MdTask[],
  ) {}
  get lines(): readonly SourceLine[] {
    return (this.allLines ??= linesOf(this.index));
  }
  get lineCount(): number {
    return this.index.count;
  }
  lineText(index: number): string {
    return this.index.text(index);
  }
  lineFenced(index: number): boolean {
    return this.index.fenced(index);
  }
  readTables(take: TableTaker): void {
    const reader = new TableReader(this.index, take);
    for (let i = 0; i < this.index.count; i += 1) reader.feed(i, this.index.fenced(i));
    reader.end();
  }
}

const isBulletCode = (c: number) => c === 45 || c === 42 || c === 43;

export function readDocument(text: string, options: ReadOptions = {}): MdDocument {
  const lines = new LineIndex(text);
  const whole = !options.sectionsOnly;
  const heads: Heading[] = [];
  const found: MdTask[] = [];
  const reader = new TableReader(lines, options.takeTables ?? null);
  for (let i = 0; i < lines.count; i += 1) {
    const fenced = lines.fenced(i);
    const lead = fenced ? -1 : lines.lead(i);
    if (lead === 35) {
      const h = headingOf(lines.text(i), false, i);
      if (h) heads.push(h);
    } else if (whole && isBulletCode(lead)) {
      const task = taskAt(lines, i, lines.text(i), false);
      if (task) found.push(task);
    }
    if (whole) reader.feed(i, fenced);
  }
  reader.end();
  return new ReadDocument(lines, sectionsOf(lines, heads, (from, to) => lines.span(from, to)), reader.found, found);
}

/**
 * For each range of lines (in order, not overlapping, both ends included)
 * the items of `list` (in line order) that lie on it, in one walk of both.
 */
export function groupByLines<T extends { readonly line: number }>(
  list: readonly T[],
  ranges: readonly { readonly from: number; readonly to: number }[],
): T[][] {
  let k = 0;
  return ranges.map(({ from, to }) => {
    while (k < list.length && list[k]!.line < from) k += 1;
    const group: T[] = [];
    while (k < list.length && list[k]!.line <= to) group.push(list[k++]!);
    return group;
  });
}

/** A section's own lines, its heading line first when asked. */
export function sectionLines(doc: MdDocument, s: MdSection, withHeading: boolean): SourceLine[] {
  const out: SourceLine[] = [];
  for (let i = s.line - (withHeading ? 1 : 0); i < s.endLine; i += 1)
    out.push({ text: doc.lineText(i), line: i + 1, fenced: doc.lineFenced(i) });
  return out;
}

// ---- Small readers ---------------------------------------------------------

const HEX_RUN = /(?<![A-Za-z0-9_])[0-9a-fA-F]{7,40}(?![A-Za-z0-9_])/;

export function readSha(value: string | null | undefined): string | null {
  const m = HEX_RUN.exec(plain(value));
  if (!m || /^[0-9]+$/.test(m[0])) return null;
  return m[0].toLowerCase();
}

export const ISO_DATE = /(?<![A-Za-z0-9_])\d{4}-\d{2}-\d{2}(?![A-Za-z0-9_])/;
const ISO_DATES = new RegExp(ISO_DATE.source, 'g');

const isDigitCode = (c: number) => c >= 48 && c <= 57;
const isIdentCode = (c: number) => isDigitCode(c) || ((c | 32) >= 97 && (c | 32) <= 122) || c === 95;

// Where the first date `ISO_DATE` matches begins, or -1, read without a match
// record: each "-" is tried as the one after the year, in order.
function isoDateAt(s: string): number {
  for (let dash = s.indexOf('-', 4); dash >= 0; dash = s.indexOf('-', dash + 1)) {
    const at = dash - 4;
    if (at > 0 && isIdentCode(s.charCodeAt(at - 1))) continue;
    if (at + 10 < s.length && isIdentCode(s.charCodeAt(at + 10))) continue;
    if (at + 10 > s.length || s.charCodeAt(at + 7) !== 45) continue;
    let digits = true;
    for (const k of DATE_DIGITS) digits &&= isDigitCode(s.charCodeAt(at + k));
    if (digits) return at;
  }
  return -1;
}
const DATE_DIGITS = [0, 1, 2, 3, 5, 6, 8, 9];

export function readDate(value: string | null | undefined): string | null {
  if (value == null) return null;
  const at = isoDateAt(value);
  return at < 0 ? null : value.slice(at, at + 10);
}

export function readDates(value: string | null | undefined): string[] {
  if (value == null) return [];
  return value.match(ISO_DATES) ?? [];
}

export function readInt(value: string | null | undefined): number | null {
  const m = /-?\d+/.exec(plain(value).replace(/[,_]/g, ''));
  return m ? Number.parseInt(m[0], 10) : null;
}

function tickOf(value: string | null | undefined): boolean {
  const t = plain(value).toLowerCase().trim();
  if (t === '') return false;
  if (/^(\[x\]|x|✓|✔|yes|y|done|true|n\/a)(?![a-z0-9_])/.test(t)) return true;
  return t.includes('[x]');
}

// The cells a tick column is filled with, answered once: a table of hundreds
// of rows repeats a handful of them.
const COMMON_TICKS = new Map(
  ['', '✓', '✔', 'x', 'X', '[x]', '[X]', '[ ]', 'yes', 'Yes', 'YES', 'y', 'Y', 'no', 'No', 'n', 'done', 'Done', 'true', 'false', 'N/A', 'n/a', '-'].map(
    (v) => [v, tickOf(v)],
  ),
);

export function readTick(value: string | null | undefined): boolean {
  if (value == null) return false;
  return COMMON_TICKS.get(value) ?? tickOf(value);
}

/** A two-column table as a record: keys lower case through `plain`, values verbatim, first occurrence wins. */
export function keyValues(table: MdTable): Map<string, string> {
  const out = new Map<string, string>();
  const put = (k: string, v: string) => {
    const key = plain(k).toLowerCase();
    if (!out.has(key)) out.set(key, v);
  };
  if (table.headers.length >= 2 && table.headers[0] !== '' && table.headers[1] !== '')
    put(table.headers[0]!, table.headers[1]!);
  for (const row of table.rows) if ((row.cells[0] ?? '') !== '') put(row.cells[0]!, row.cells[1] ?? '');
  return out;
}

/** The records merged, the first occurrence of a key winning; a single record is returned as it is. */
export function mergeRecords(records: readonly Map<string, string>[]): ReadonlyMap<string, string> {
  if (records.length === 1) return records[0]!;
  const out = new Map<string, string>();
  for (const r of records) for (const [k, v] of r) if (!out.has(k)) out.set(k, v);
  return out;
}

export function lookup(record: ReadonlyMap<string, string>, pattern: HeaderTest): string | null {
  const f = typeof pattern === 'function' ? pattern : (k: string) => pattern.test(k);
  for (const k of record.keys()) if (f(k)) return record.get(k)!;
  return null;
}
