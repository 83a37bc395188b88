// How much markdown a screen lays out. The renderer recurses once per level
// of nesting, slows down sharply on marks in a paragraph that look back
// for their pair and find none (`ParagraphMarks`),
// redoes work already done for every underlined heading (the cost grows
// with the square of their number, whatever the text's size), rereads the
// rest of a paragraph for each HTML comment left open in it, recopies what
// it has read for every quote or list it ends (`ContainerCost`), and spends
// far more on a table cell (`TableCells`), a quote, a list item, a hard line
// break or a mark than on the same characters of prose; the documents come from
// repositories anybody on a build can commit to: a text past these bounds is
// shown as plain text instead. One linear pass.
import { formatCount } from '@/lib/format';
import { listMarkerEnd } from './blockStarts';
import { ContainerCost } from './containerCost';
import { beginsMark, isMark, ParagraphMarks } from './markRuns';
import { TableCells } from './tableCells';
import { unclosedHtmlOn } from './unclosedHtml';

/** Characters laid out as markdown; a longer text is shown as plain text. */
export const MARKDOWN_MAX_CHARS = 100_000;
/** Levels of block quotes and list items open at once, on one line or continued from lines before. */
export const MARKDOWN_MAX_DEPTH = 24;
/**
 * The weight of the emphasis, strike, code and link marks in one paragraph
 * (the text between blank lines, or a list item's or quote's own text), run
 * by run as `ParagraphMarks` weighs them.
 */
export const MARKDOWN_MAX_MARKS = 4_000;
/** Lines of only "=" or only "-" right under a line of text (underlined headings) in the whole text. */
export const MARKDOWN_MAX_UNDERLINES = 500;
/** HTML comments, processing instructions, declarations and CDATA sections a paragraph leaves open. */
export const MARKDOWN_MAX_OPEN_HTML = 32;
/**
 * What ending quotes and lists makes the renderer redo, in entries of what it
 * has read (see `ContainerCost`), in the whole text: about a second of work
 * on a loaded machine, more than an ordinary 100 KB document needs.
 */
export const MARKDOWN_MAX_REWORK = 4_000_000;
/**
 * Table cells (rows × columns, header rows included) in the whole text. A
 * 100 KB report whose findings table has words in its cells holds about
 * 3,000; the same size of narrow cells holds several times more and takes
 * seconds to lay out.
 */
export const MARKDOWN_MAX_TABLE_CELLS = 5_000;
/**
 * Emphasis, strike, code and link marks in the whole text, a run of one mark
 * counting once, each bracket alone and an underscore inside a word not at
 * all: a floor, and one for every `MARKDOWN_CHARS_PER_MARK` characters. A
 * mark costs the renderer what some forty characters of prose do; a long
 * changelog with code and a link on every line holds one in about ten, an
 * option reference with three code spans and a strong word in every item
 * one in about six and a half (the floor takes the rest).
 */
export const MARKDOWN_MARKS_FLOOR = 1_000;
export const MARKDOWN_CHARS_PER_MARK = 7;
/**
 * Quotes and list items begun in the whole text: a floor, and one for every
 * `MARKDOWN_CHARS_PER_LEVEL` characters. Each costs the renderer what some
 * hundred characters of prose do; a list of one-word items begins one every
 * seven characters.
 */
export const MARKDOWN_LEVELS_FLOOR = 250;
export const MARKDOWN_CHARS_PER_LEVEL = 7;

/** The marks a text of `length` characters may hold in all (see `MARKDOWN_MARKS_FLOOR`). */
export const marksAllowed = (length: number) => MARKDOWN_MARKS_FLOOR + Math.floor(length / MARKDOWN_CHARS_PER_MARK);
/** The quotes and list items a text of `length` characters may begin (see `MARKDOWN_LEVELS_FLOOR`). */
export const levelsAllowed = (length: number) => MARKDOWN_LEVELS_FLOOR + Math.floor(length / MARKDOWN_CHARS_PER_LEVEL);
/**
 * The hard line breaks (two spaces or a backslash at a line's end) a text of
 * `length` characters may hold: a break costs the renderer about what a
 * list item does, so it may hold as many.
 */
export const breaksAllowed = levelsAllowed;

export type MarkdownExcess =
  | { readonly kind: 'size'; readonly chars: number }
  | { readonly kind: 'depth'; readonly line: number }
  | { readonly kind: 'marks'; readonly line: number }
  | { readonly kind: 'underlines'; readonly line: number }
  | { readonly kind: 'html'; readonly line: number }
  | { readonly kind: 'containers'; readonly line: number }
  | { readonly kind: 'cells'; readonly line: number }
  | { readonly kind: 'allMarks'; readonly line: number; readonly allowed: number }
  | { readonly kind: 'levels'; readonly line: number; readonly allowed: number }
  | { readonly kind: 'breaks'; readonly line: number; readonly allowed: number };

const isBlankChar = (c: number) => c === 32 || c === 9 || c === 13;

// The nesting a line opens: its quote marks and list markers, and for an
// indented marker the levels its indentation can stand for (two spaces each).
function depthAt(text: string, from: number, to: number): number {
  let i = from;
  let depth = 0;
  let indent = 0;
  while (i < to && isBlankChar(text.charCodeAt(i))) {
    indent += text.charCodeAt(i) === 9 ? 4 : 1;
    i += 1;
  }
  for (;;) {
    const c = text.charCodeAt(i);
    if (i >= to) break;
    if (c === 62) {
      depth += 1;
      i += 1;
    } else {
      const end = listMarkerEnd(text, i, to);
      if (end < 0) break;
      depth += 1;
      i = end;
    }
    while (i < to && isBlankChar(text.charCodeAt(i))) i += 1;
  }
  return depth === 0 ? 0 : depth + (indent >> 1);
}

// Whether the line is a run of "=" or of "-" alone once its quote marks and
// indentation are set aside: under a line of text, an underlined heading
// (in a quote or a list item too).
function isUnderline(text: string, from: number, to: number): boolean {
  let i = from;
  while (i < to && (isBlankChar(text.charCodeAt(i)) || text.charCodeAt(i) === 62)) i += 1;
  const c = text.charCodeAt(i);
  if (i >= to || (c !== 61 && c !== 45)) return false;
  while (i < to && text.charCodeAt(i) === c) i += 1;
  while (i < to && isBlankChar(text.charCodeAt(i))) i += 1;
  return i >= to;
}

// Where the line that begins at `from` ends: at a line feed, a carriage
// return or both, as the renderer ends lines, or at the end of the text.
function lineEnd(text: string, from: number): number {
  let to = from;
  while (to < text.length) {
    const c = text.charCodeAt(to);
    if (c === 10 || c === 13) break;
    to += 1;
  }
  return to;
}

// Whether the line text[from, to) ends in a hard line break: two spaces, or
// a backslash that no other escapes.
function endsInBreak(text: string, from: number, to: number): boolean {
  if (to - from >= 2 && text.charCodeAt(to - 1) === 32 && text.charCodeAt(to - 2) === 32) return true;
  let k = to;
  while (k > from && text.charCodeAt(k - 1) === 92) k -= 1;
  return (to - k) % 2 === 1;
}

/** Why a text is past what a screen lays out as markdown, or null when it is within. */
export function markdownExcess(text: string): MarkdownExcess | null {
  if (text.length > MARKDOWN_MAX_CHARS) return { kind: 'size', chars: text.length };
  const marks = new ParagraphMarks();
  let allMarks = 0;
  const marksInText = marksAllowed(text.length);
  const levelsInText = levelsAllowed(text.length);
  const breaksInText = breaksAllowed(text.length);
  // Where the text's marks, the quotes and list items it begins and its
  // hard line breaks first go past what its length allows. Told only once
  // the whole text is read: a bound on a line or a paragraph it also
  // passes says more.
  let marksPastAt = 0;
  let levelsPastAt = 0;
  let breaksPastAt = 0;
  let breaks = 0;
  let breakBefore = false;
  let openHtml = 0;
  let underlines = 0;
  const containers = new ContainerCost();
  let rework = 0;
  const tables = new TableCells();
  let afterText = false;
  let paragraphLine = 1;
  // Where the paragraph the marks are weighed in began: the renderer reads
  // each list item's and quote's text as a paragraph of its own.
  let marksLine = 1;
  let line = 1;
  for (let from = 0; from <= text.length; line += 1) {
    const to = lineEnd(text, from);
    const begunBefore = containers.begun;
    const lineRework = containers.line(text, from, to);
    if (containers.begun > begunBefore) {
      marks.reset();
      marksLine = line;
    }
    let blank = true;
    for (let i = from; i < to; i += 1) {
      const c = text.charCodeAt(i);
      if (isMark(c) && beginsMark(text, i, from, to)) {
        allMarks += 1;
        marks.run(text, i, from, to);
      }
      if (blank && !isBlankChar(c)) blank = false;
    }
    // A break ends a line of the paragraph the next line goes on with.
    if (breakBefore && !blank && containers.begun === begunBefore) breaks += 1;
    breakBefore = !blank && endsInBreak(text, from, to);
    if (breaksPastAt === 0 && breaks > breaksInText) breaksPastAt = line;
    // Weighed as each paragraph ends: the paragraph bound goes first.
    if (marksPastAt === 0 && (blank || to >= text.length) && allMarks > marksInText) marksPastAt = paragraphLine;
    if (blank) {
      marks.reset();
      openHtml = 0;
      paragraphLine = line + 1;
      marksLine = line + 1;
    } else {
      if (marks.weight > MARKDOWN_MAX_MARKS) return { kind: 'marks', line: marksLine };
      if (depthAt(text, from, to) > MARKDOWN_MAX_DEPTH) return { kind: 'depth', line };
      if (afterText && isUnderline(text, from, to) && ++underlines > MARKDOWN_MAX_UNDERLINES) return { kind: 'underlines', line };
      if ((openHtml += unclosedHtmlOn(text, from, to)) > MARKDOWN_MAX_OPEN_HTML) return { kind: 'html', line: paragraphLine };
    }
    if ((rework += lineRework) > MARKDOWN_MAX_REWORK) return { kind: 'containers', line };
    if (levelsPastAt === 0 && containers.begun > levelsInText) levelsPastAt = line;
    tables.line(text, from, to);
    if (tables.cells > MARKDOWN_MAX_TABLE_CELLS) return { kind: 'cells', line };
    // Levels opened on earlier lines and continued by indentation after quote marks nest as deep.
    if (containers.depth > MARKDOWN_MAX_DEPTH) return { kind: 'depth', line };
    afterText = !blank;
    from = to + (text.charCodeAt(to) === 13 && text.charCodeAt(to + 1) === 10 ? 2 : 1);
  }
  const first = (at: number, ...others: number[]) => at > 0 && others.every((other) => other === 0 || at <= other);
  if (first(marksPastAt, levelsPastAt, breaksPastAt)) return { kind: 'allMarks', line: marksPastAt, allowed: marksInText };
  if (first(levelsPastAt, breaksPastAt)) return { kind: 'levels', line: levelsPastAt, allowed: levelsInText };
  if (breaksPastAt > 0) return { kind: 'breaks', line: breaksPastAt, allowed: breaksInText };
  return null;
}

/** The sentence shown above a text laid out as plain text. */
export function excessNote(excess: MarkdownExcess): string {
  const why =
    excess.kind === 'size'
      ? `at ${Math.ceil(excess.chars / 1000).toLocaleString('en')} KB it is longer than the ${MARKDOWN_MAX_CHARS / 1000} KB laid out as formatted markdown`
      : excess.kind === 'depth'
        ? `line ${excess.line} nests quotes or lists more than ${MARKDOWN_MAX_DEPTH} levels deep`
        : excess.kind === 'marks'
          ? `the paragraph at line ${excess.line} carries more than ${MARKDOWN_MAX_MARKS.toLocaleString('en')} emphasis and link marks`
          : excess.kind === 'underlines'
            ? `line ${excess.line} underlines more than ${MARKDOWN_MAX_UNDERLINES} headings`
            : excess.kind === 'html'
              ? `the paragraph at line ${excess.line} leaves more than ${MARKDOWN_MAX_OPEN_HTML} HTML comments, declarations or processing instructions unclosed`
              : excess.kind === 'containers'
                ? `by line ${excess.line} its quotes and lists have ended and started again more often than can be laid out in time`
                : excess.kind === 'cells'
                  ? `by line ${excess.line} its tables hold more than ${formatCount(MARKDOWN_MAX_TABLE_CELLS)} cells, more than can be laid out in time`
                  : excess.kind === 'allMarks'
                    ? `by the paragraph at line ${excess.line} it carries more than ${formatCount(excess.allowed)} emphasis, code and link marks, more than a text of its length can lay out in time`
                    : excess.kind === 'levels'
                      ? `by line ${excess.line} it begins more than ${formatCount(excess.allowed)} quotes and list items, more than a text of its length can lay out in time`
                      : `by line ${excess.line} it holds more than ${formatCount(excess.allowed)} hard line breaks, more than a text of its length can lay out in time`;
  return `Shown as plain text: ${why}. Nothing in the file is changed or left out.`;
}
