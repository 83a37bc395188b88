// How much markdown a screen lays out. The renderer recurses once per level
// of nesting, slows down sharply on long runs of emphasis and link marks,
// redoes work already done for every underlined heading (the cost grows
// with the square of their number, whatever the text's size), rereads the
// rest of a paragraph for each HTML comment left open in it, recopies what
// it has read for every quote or list it ends (`ContainerCost`), and spends
// far more on a table cell than on prose (`TableCells`); the documents
// come from repositories anybody on a build can commit to: a text past
// these bounds is shown as plain text instead. One linear pass.
import { formatCount } from '@/lib/format';
import { listMarkerEnd } from './blockStarts';
import { ContainerCost } from './containerCost';
import { TableCells } from './tableCells';
import { unclosedHtmlOn } from './unclosedHtml';

/** Characters laid out as markdown; a longer text is shown as plain text. */
export const MARKDOWN_MAX_CHARS = 100_000;
/** Levels of block quotes and list items open at once, on one line or continued from lines before. */
export const MARKDOWN_MAX_DEPTH = 24;
/** Emphasis, strike, code and link marks in one paragraph (the text between blank lines). */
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

export type MarkdownExcess =
  | { readonly kind: 'size'; readonly chars: number }
  | { readonly kind: 'depth'; readonly line: number }
  | { readonly kind: 'marks'; readonly line: number }
  | { readonly kind: 'underlines'; readonly line: number }
  | { readonly kind: 'html'; readonly line: number }
  | { readonly kind: 'containers'; readonly line: number }
  | { readonly kind: 'cells'; readonly line: number };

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

const isMark = (c: number) => c === 42 || c === 95 || c === 126 || c === 96 || c === 91 || c === 93;

/** Why a text is past what a screen lays out as markdown, or null when it is within. */
export function markdownExcess(text: string): MarkdownExcess | null {
  if (text.length > MARKDOWN_MAX_CHARS) return { kind: 'size', chars: text.length };
  let marks = 0;
  let openHtml = 0;
  let underlines = 0;
  const containers = new ContainerCost();
  let rework = 0;
  const tables = new TableCells();
  let afterText = false;
  let paragraphLine = 1;
  let line = 1;
  for (let from = 0; from <= text.length; line += 1) {
    const to = lineEnd(text, from);
    let blank = true;
    for (let i = from; i < to; i += 1) {
      const c = text.charCodeAt(i);
      if (isMark(c)) marks += 1;
      if (blank && !isBlankChar(c)) blank = false;
    }
    if (blank) {
      marks = 0;
      openHtml = 0;
      paragraphLine = line + 1;
    } else {
      if (marks > MARKDOWN_MAX_MARKS) return { kind: 'marks', line: paragraphLine };
      if (depthAt(text, from, to) > MARKDOWN_MAX_DEPTH) return { kind: 'depth', line };
      if (afterText && isUnderline(text, from, to) && ++underlines > MARKDOWN_MAX_UNDERLINES) return { kind: 'underlines', line };
      if ((openHtml += unclosedHtmlOn(text, from, to)) > MARKDOWN_MAX_OPEN_HTML) return { kind: 'html', line: paragraphLine };
    }
    if ((rework += containers.line(text, from, to)) > MARKDOWN_MAX_REWORK) return { kind: 'containers', line };
    tables.line(text, from, to);
    if (tables.cells > MARKDOWN_MAX_TABLE_CELLS) return { kind: 'cells', line };
    // Levels opened on earlier lines and continued by indentation after quote marks nest as deep.
    if (containers.depth > MARKDOWN_MAX_DEPTH) return { kind: 'depth', line };
    afterText = !blank;
    from = to + (text.charCodeAt(to) === 13 && text.charCodeAt(to + 1) === 10 ? 2 : 1);
  }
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
                : `by line ${excess.line} its tables hold more than ${formatCount(MARKDOWN_MAX_TABLE_CELLS)} cells, more than can be laid out in time`;
  return `Shown as plain text: ${why}. Nothing in the file is changed or left out.`;
}
