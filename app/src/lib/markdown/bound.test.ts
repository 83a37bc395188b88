// @vitest-environment node
import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import ReactMarkdown from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { describe, expect, it } from 'vitest';
import internalTestFile from '@/lib/evidence/fixtures/internal-test.md?raw';
import qaReportFile from '@/lib/evidence/fixtures/qa-report.md?raw';
import releaseHandoffFile from '@/lib/evidence/fixtures/release-handoff.md?raw';
import { bundledEntries } from '@/lib/library';
import {
  breaksAllowed,
  excessNote,
  levelsAllowed,
  markdownExcess,
  marksAllowed,
  MARKDOWN_MAX_CHARS,
  MARKDOWN_MAX_DEPTH,
  MARKDOWN_MAX_MARKS,
  MARKDOWN_MAX_OPEN_HTML,
  MARKDOWN_MAX_TABLE_CELLS,
  MARKDOWN_MAX_UNDERLINES,
} from './bound';
import { findingsTable } from '@/test/findingsTable';
import { optionList, snakeCaseReference } from '@/test/referenceDocuments';

/** `count` headings underlined with `underline`, each line prefixed with `prefix`. */
const underlined = (count: number, underline: string, prefix = '') => Array.from({ length: count }, (_, i) => `${prefix}Section ${i}\n${prefix}${underline}`).join('\n');

/** `levels` list items, each nested in the one before by indentation after a quote mark. */
const nestedInQuote = (levels: number) => Array.from({ length: levels }, (_, i) => `> ${'  '.repeat(i)}- x`).join('\n');

const section = `## Run 3\n\n> Verdict: pass\n> with notes\n\n- [x] build green\n  - npm run build\n- [x] forms\n\nText after the list.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n`;

const envTable = `| NAME | Preview |\n|---|---|\n${Array.from({ length: 300 }, (_, i) => `| NEXT_PUBLIC_VAR_${i}_X | **yes** |`).join('\n')}\n`;

/** A table of `columns` columns, its header, delimiter and then body rows of `cell` while the text stays within `chars`. */
function table(columns: number, chars: number, cell = 'a', prefix = '') {
  const row = (text: string) => `${prefix}|${` ${text} |`.repeat(columns)}`;
  const lines = [row('h'), row('---')];
  let length = lines[0]!.length + lines[1]!.length + 2;
  while (length + row(cell).length + 1 <= chars) {
    lines.push(row(cell));
    length += row(cell).length + 1;
  }
  return `${lines.join('\n')}\n`;
}

/** What the renderer lays out for `text`, as a screen draws it. */
const rendered = (text: string) => renderToStaticMarkup(createElement(ReactMarkdown, { remarkPlugins: [remarkGfm] }, text));
const count = (html: string, pattern: RegExp) => html.match(pattern)?.length ?? 0;
const drawnCells = (text: string) => count(rendered(text), /<t[dh][ >]/g);

/** `units` copies of `unit` in paragraphs of `perParagraph` copies, one line each. */
const paragraphs = (unit: string, units: number, perParagraph: number) =>
  Array.from({ length: Math.ceil(units / perParagraph) }, (_, i) => unit.repeat(Math.min(perParagraph, units - i * perParagraph))).join('\n\n');

/** A changelog with code and a link on every line, in sections of 20 entries, within `chars`. */
function changelog(chars: number) {
  const lines: string[] = [];
  for (let i = 0, length = 0; length < chars - 200; i += 1) {
    const line = i % 20 === 0 ? `\n## 1.${i / 20}.0\n` : `- Fix \`parse${i}\` in \`lib/read\` ([#${i}](https://example.dev/pull/${i}))`;
    lines.push(line);
    length += line.length + 1;
  }
  return lines.join('\n');
}

const pipeRow = (columns: number) => `|${' a |'.repeat(columns)}`;
const delimiterRow = (columns: number) => `|${'---|'.repeat(columns)}`;
/** `rows` rows of one cell each, which a table of many columns still lays out in full. */
const shortRows = (rows: number, prefix = '') => Array.from({ length: rows }, () => `${prefix}| a |`);
const narrowTable = ['| a |', '|---|', '| a |'];

describe('the markdown bound', () => {
  it.each([
    ['an ordinary report', '# QA\n\n## Run 2 — **PASS**\n\n- [x] *all* green\n  - nested `code`\n\n> quoted\n', null],
    ['a long env table of underscored names', envTable, null],
    ['quotes and lists exactly at the depth bound', `${'> '.repeat(MARKDOWN_MAX_DEPTH - 1)}- x`, null],
    ['a deep code indent that is no list', `${' '.repeat(200)}const x = 1;`, null],
    ['a text exactly at the size bound', 'a'.repeat(MARKDOWN_MAX_CHARS), null],
    ['20,000 quote marks', `# QA\n\nfine\n${'>'.repeat(20_000)}`, { kind: 'depth', line: 4 }],
    ['quote marks with spaces', `${'> '.repeat(MARKDOWN_MAX_DEPTH + 1)}x`, { kind: 'depth', line: 1 }],
    ['lists nested on one line', `${'- '.repeat(MARKDOWN_MAX_DEPTH)}1. x`, { kind: 'depth', line: 1 }],
    ['an indented bullet past the bound', `${' '.repeat(2 * MARKDOWN_MAX_DEPTH)}- x`, { kind: 'depth', line: 1 }],
    ['40 KB of emphasis marks', `# QA\n\nfine\n\n${'*_'.repeat(20_000)}`, { kind: 'marks', line: 5 }],
    ['marks spread over one paragraph', `a\n${'[x] '.repeat(MARKDOWN_MAX_MARKS / 2)}\n*`, { kind: 'marks', line: 1 }],
    ['underlined headings up to the bound, and rules between paragraphs', `${underlined(MARKDOWN_MAX_UNDERLINES, '---')}\n\n${'text\n\n---\n\n'.repeat(1_000)}`, null],
    ['4,000 underlined headings in 60 KB', underlined(4_000, '='), { kind: 'underlines', line: 2 * (MARKDOWN_MAX_UNDERLINES + 1) }],
    ['underlined headings inside a quote', underlined(MARKDOWN_MAX_UNDERLINES + 1, '-', '> '), { kind: 'underlines', line: 2 * (MARKDOWN_MAX_UNDERLINES + 1) }],
    ['underlined headings inside a list item', `- x\n${underlined(MARKDOWN_MAX_UNDERLINES + 1, '-', '  ')}`, { kind: 'underlines', line: 2 * (MARKDOWN_MAX_UNDERLINES + 1) + 1 }],
    ['a text past the size bound', 'a'.repeat(MARKDOWN_MAX_CHARS + 1), { kind: 'size', chars: MARKDOWN_MAX_CHARS + 1 }],
    ['lists nested through indentation after quote marks', nestedInQuote(MARKDOWN_MAX_DEPTH + 2), { kind: 'depth', line: MARKDOWN_MAX_DEPTH }],
  ])('%s', (_name, text, excess) => {
    expect(markdownExcess(text)).toEqual(excess);
  });

  it.each([
    ['HTML closed on its line, however often', `${'a <!-- b --> <? c ?> <!X d> <![CDATA[ e ]]> <!--> <!---> '.repeat(1_000)}`, null],
    ['a comment over several lines in each paragraph', '<!--\nFill in the table.\n-->\n\n'.repeat(500), null],
    ['tags and autolinks left open', `${'<a href="x <https://x '.repeat(2_000)}`, null],
    ['the bound of open comments in each paragraph', `${'a <!-- '.repeat(MARKDOWN_MAX_OPEN_HTML)}\n\n`.repeat(100), null],
    ['one open comment past it', `# QA\n\n${'a <!-- '.repeat(MARKDOWN_MAX_OPEN_HTML + 1)}`, { kind: 'html', line: 3 }],
    ['processing instructions left open', `${'a <? '.repeat(MARKDOWN_MAX_OPEN_HTML + 1)}`, { kind: 'html', line: 1 }],
    ['declarations and CDATA left open', `x\n${'a <!X <![CDATA[ '.repeat(MARKDOWN_MAX_OPEN_HTML / 2 + 1)}`, { kind: 'html', line: 1 }],
    ['a comment closed only on a later line', `${'a <!-- b\n'.repeat(MARKDOWN_MAX_OPEN_HTML + 1)}-->`, { kind: 'html', line: 1 }],
  ])('%s', (_name, text, excess) => {
    expect(markdownExcess(text)).toEqual(excess);
  });

  it.each([
    ['a long flat list', '- item\n'.repeat(12_000)],
    ['a loose list with continued items', '1. step\n\n   more on the step\n\n'.repeat(2_000)],
    ['a long quote', '> quoted line\n'.repeat(6_000)],
    ['nested checklists', '- [ ] check the login form with bad input\n  - detail: tried empty fields\n'.repeat(200)],
    ['a report of sections with quotes and lists', section.repeat(90)],
    ['a code block full of markers', `\`\`\`\n${'> - > - x\n  - y\n'.repeat(3_000)}\`\`\``],
  ])('lays out %s', (_name, text) => {
    expect(text.length).toBeLessThanOrEqual(MARKDOWN_MAX_CHARS);
    expect(markdownExcess(text)).toBeNull();
  });

  it.each([
    ['quotes and lists interleaved on every line', '> - > - > - x\n', 400],
    ['quotes each ended by a blank line', '> a\n\n', 1_000],
    ['nested items going back to the outer list', '- a\n  - b\n', 600],
    ['lists nested on every line', '- - x\n', 700],
    ['lines continuing a quote without its mark', '> a\nb\n', 800],
    ['text after each list', '- a\n\nb\n\n', 800],
    ['items that open with a heading and hold a list', '- # h\n  2. a\n', 700],
    ['items that open with a rule and hold an empty item', '- ***\n  * \n', 700],
  ])('shows as plain text %s', (_name, unit, count) => {
    expect(markdownExcess(unit.repeat(count))).toMatchObject({ kind: 'containers' });
  });

  it.each([
    ['a 300-column table at the size bound', table(300, MARKDOWN_MAX_CHARS), { kind: 'cells', line: 18 }],
    ['a 300-column table inside a quote', table(300, 50_000, 'a', '> '), { kind: 'cells', line: 18 }],
    ['a table of narrow cells and no pipes at its ends', `a|b\n-|-\n${'1|2\n'.repeat(MARKDOWN_MAX_TABLE_CELLS / 2)}`, { kind: 'cells', line: MARKDOWN_MAX_TABLE_CELLS / 2 + 2 }],
    ['rows holding more cells than the header', `| a |\n|---|\n${'| 1 | 2 | 3 | 4 | 5 |\n'.repeat(MARKDOWN_MAX_TABLE_CELLS / 5)}`, { kind: 'cells', line: MARKDOWN_MAX_TABLE_CELLS / 5 + 2 }],
    ['many small tables', '| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\n'.repeat(MARKDOWN_MAX_TABLE_CELLS / 6 + 1), { kind: 'cells', line: 5 * Math.floor(MARKDOWN_MAX_TABLE_CELLS / 6) + 3 }],
    ['a findings table of words at the size bound', findingsTable(MARKDOWN_MAX_CHARS), null],
    ['the report fixture of the lanes', section.repeat(90), null],
    ['pipes in prose with no delimiter row', 'a | b | c | d\n'.repeat(5_000), null],
    ['escaped pipes, which part no cells', `| a |\n|---|\n${'| 1 \\| 2 \\| 3 \\| 4 |\n'.repeat(2_000)}`, null],
    ['a table ended by a blank line, then prose', `${table(6, 2_000)}\n${'a line of prose\n'.repeat(5_000)}`, null],
  ])('counts the cells of %s', (_name, text, excess) => {
    expect(text.length).toBeLessThanOrEqual(MARKDOWN_MAX_CHARS);
    expect(markdownExcess(text)).toEqual(excess);
  });

  // A mark, a quote or a list item costs the renderer far more than the same
  // characters of prose: a text holds a floor of them and a share of its length.
  it.each([
    ['strike marks in paragraphs of 4,000, to the size bound', paragraphs('~a', 48_000, 4_000), 'allMarks', 7],
    ['one paragraph of 4,000 emphasis marks', '*_'.repeat(2_000), 'allMarks', 1],
    ['a list of one-letter items, to the size bound', '- a\n'.repeat(25_000), 'levels', 14_536],
    [`lists ${MARKDOWN_MAX_DEPTH} deep on each of 100 lines`, `${'- '.repeat(MARKDOWN_MAX_DEPTH)}x\n`.repeat(100), 'levels', 41],
    [`quotes ${MARKDOWN_MAX_DEPTH} deep, 100 times, each ended by a blank line`, `${'>'.repeat(MARKDOWN_MAX_DEPTH)} x\n\n`.repeat(100), 'levels', 55],
  ])('shows as plain text, for its length, %s', (_name, text, kind, line) => {
    expect(text.length).toBeLessThanOrEqual(MARKDOWN_MAX_CHARS);
    const allowed = kind === 'levels' ? levelsAllowed(text.length) : marksAllowed(text.length);
    expect(markdownExcess(text)).toEqual({ kind, line, allowed });
  });

  it.each([
    ['lists', '- a\n'.repeat(3_000)],
    ['nested lists', `${'- '.repeat(MARKDOWN_MAX_DEPTH)}x\n`.repeat(100)],
    ['nested quotes', `${'>'.repeat(MARKDOWN_MAX_DEPTH)} x\n\n`.repeat(100)],
  ])('counts no more quotes and list items in %s than the renderer draws', (_name, text) => {
    expect(count(rendered(text), /<(li|blockquote)[ >]/g)).toBeGreaterThan(levelsAllowed(text.length));
  });

  it.each([
    ['a changelog with code and a link on every line, at the size bound', changelog(MARKDOWN_MAX_CHARS)],
    ['a list of one-word items, to the size bound', '- item\n'.repeat(Math.floor(MARKDOWN_MAX_CHARS / 7))],
    ['words joined by underscores, paragraph after paragraph', `${'call_the_next_step '.repeat(10)}\n\n`.repeat(500)],
  ])('lays out %s', (_name, text) => {
    expect(text.length).toBeLessThanOrEqual(MARKDOWN_MAX_CHARS);
    expect(markdownExcess(text)).toBeNull();
  });

  /** `text`, a blank line, then prose up to the size bound. */
  const thenProse = (text: string) => `${text}\n\n${'the build went green after the second run\n'.repeat(Math.floor((MARKDOWN_MAX_CHARS - text.length - 2) / 42))}`;
  const breakLines = (ending: string, within: number) => Array.from({ length: Math.floor(within / 44) }, (_, i) => `Dock ${String(i).padStart(5, '0')}, Olive Row, north gate${ending}`).join('\n');

  // Marks are weighed in each paragraph, a list item's and a quote's text
  // being paragraphs of their own, and in the whole text; hard line breaks
  // as list items are.
  it.each([
    ['an option reference of 900 items, each with three code spans and a strong word', optionList(900), null],
    ['a reference of 1,200 lines of snake_case names in one paragraph', snakeCaseReference(1_200), null],
    ['the same reference up to the size bound', snakeCaseReference(1_430), null],
    ['an address book of lines ended by two spaces, to the size bound', breakLines('  ', MARKDOWN_MAX_CHARS), null],
    ['an address book of lines ended by a backslash, to the size bound', breakLines('\\', MARKDOWN_MAX_CHARS), null],
    ['lines ended by an escaped backslash, which breaks none', 'a\\\\\n'.repeat(20_000), null],
    ['paragraphs each ended by two spaces', 'a  \n\n'.repeat(20_000), null],
    ['4,000 strong words in one paragraph, then prose', thenProse('**a** '.repeat(4_000)), null],
    ['4,001 of them', thenProse('**a** '.repeat(4_001)), { kind: 'marks', line: 1 }],
    ['6,000 code spans in one paragraph, then prose', thenProse('`a` '.repeat(6_000)), null],
    ['strike marks over the lines of one quote', `> x\n${'> ~a~a~a~a~a~a~a~a~a~a\n'.repeat(450)}`, { kind: 'marks', line: 1 }],
    ['strike marks on lines continuing a list item', `- x\n${'~a~a~a~a~a~a~a~a~a~a\n'.repeat(450)}`, { kind: 'marks', line: 1 }],
    ['emphasis opened and then closed by other marks, then prose', thenProse(`${'*a '.repeat(1_500)}${'b_ '.repeat(1_500)}`), { kind: 'marks', line: 1 }],
    ['25,000 lines ended by two spaces', 'a  \n'.repeat(25_000), { kind: 'breaks', line: breaksAllowed(100_000) + 2, allowed: breaksAllowed(100_000) }],
    ['33,000 lines ended by a backslash', 'a\\\n'.repeat(33_000), { kind: 'breaks', line: breaksAllowed(99_000) + 2, allowed: breaksAllowed(99_000) }],
    ['lines ended by two spaces, then prose', thenProse('a  \n'.repeat(16_000)), { kind: 'breaks', line: breaksAllowed(MARKDOWN_MAX_CHARS) + 2, allowed: breaksAllowed(thenProse('a  \n'.repeat(16_000)).length) }],
  ])('weighs the marks and line breaks of %s', (_name, text, excess) => {
    expect(text.length).toBeLessThanOrEqual(MARKDOWN_MAX_CHARS);
    expect(markdownExcess(text)).toEqual(excess);
  });

  it.each([
    ['two spaces', 'a  \n'.repeat(3_000)],
    ['a backslash', 'a\\\n'.repeat(3_000)],
  ])('counts no more line breaks ended by %s than the renderer draws', (_name, text) => {
    expect(count(rendered(text), /<br\/?>/g)).toBeGreaterThan(breaksAllowed(text.length));
    expect(markdownExcess(text)).toMatchObject({ kind: 'breaks' });
  });

  it('lays out every evidence fixture', () => {
    for (const file of [internalTestFile, qaReportFile, releaseHandoffFile]) expect(markdownExcess(file)).toBeNull();
  });

  it('resets the mark count at each blank line', () => {
    const paragraph = '*'.repeat(MARKDOWN_MAX_MARKS);
    expect(markdownExcess(`${paragraph}\n\n${paragraph}\n \n${paragraph}`)).toBeNull();
  });

  it('weighs the marks of each list item as a paragraph of its own', () => {
    // No item comes near the paragraph bound; only the whole text's share of
    // marks for its length is passed, and that from its first paragraph on.
    expect(markdownExcess('- **a**\n'.repeat(4_100))).toMatchObject({ kind: 'allMarks', line: 1 });
  });

  it('says why, in one sentence', () => {
    expect(excessNote({ kind: 'depth', line: 7 })).toBe(
      'Shown as plain text: line 7 nests quotes or lists more than 24 levels deep. Nothing in the file is changed or left out.',
    );
    expect(excessNote({ kind: 'marks', line: 3 })).toBe(
      'Shown as plain text: the paragraph at line 3 carries more than 4,000 emphasis and link marks. Nothing in the file is changed or left out.',
    );
    expect(excessNote({ kind: 'underlines', line: 1_002 })).toBe(
      'Shown as plain text: line 1002 underlines more than 500 headings. Nothing in the file is changed or left out.',
    );
    expect(excessNote({ kind: 'html', line: 4 })).toBe(
      'Shown as plain text: the paragraph at line 4 leaves more than 32 HTML comments, declarations or processing instructions unclosed. Nothing in the file is changed or left out.',
    );
    expect(excessNote({ kind: 'containers', line: 812 })).toBe(
      'Shown as plain text: by line 812 its quotes and lists have ended and started again more often than can be laid out in time. Nothing in the file is changed or left out.',
    );
    expect(excessNote({ kind: 'cells', line: 18 })).toBe(
      'Shown as plain text: by line 18 its tables hold more than 5,000 cells, more than can be laid out in time. Nothing in the file is changed or left out.',
    );
    expect(excessNote({ kind: 'allMarks', line: 7, allowed: 13_002 })).toBe(
      'Shown as plain text: by the paragraph at line 7 it carries more than 13,002 emphasis, code and link marks, more than a text of its length can lay out in time. Nothing in the file is changed or left out.',
    );
    expect(excessNote({ kind: 'levels', line: 41, allowed: 964 })).toBe(
      'Shown as plain text: by line 41 it begins more than 964 quotes and list items, more than a text of its length can lay out in time. Nothing in the file is changed or left out.',
    );
    expect(excessNote({ kind: 'breaks', line: 2_001, allowed: 1_964 })).toBe(
      'Shown as plain text: by line 2001 it holds more than 1,964 hard line breaks, more than a text of its length can lay out in time. Nothing in the file is changed or left out.',
    );
    expect(excessNote({ kind: 'size', chars: 1_234_567 })).toBe(
      'Shown as plain text: at 1,235 KB it is longer than the 100 KB laid out as formatted markdown. Nothing in the file is changed or left out.',
    );
  });

  // A table ends at the first line of another block, and the next table
  // lays out as many cells per row as its own columns, however short its rows.
  it.each([
    ['ended by a heading', [...narrowTable, '# Next', pipeRow(60), delimiterRow(60), ...shortRows(120)]],
    ['ended by a rule of stars', [...narrowTable, '***', pipeRow(60), delimiterRow(60), ...shortRows(120)]],
    ['ended by a rule of dashes', [...narrowTable, '---', pipeRow(60), delimiterRow(60), ...shortRows(120)]],
    ['ended by a fenced code block', [...narrowTable, '```', 'x', '```', pipeRow(60), delimiterRow(60), ...shortRows(120)]],
    ['ended by a one-line HTML comment', [...narrowTable, '<!-- next -->', pipeRow(60), delimiterRow(60), ...shortRows(120)]],
    ['ended by an indented code line', [...narrowTable, '    x', pipeRow(60), delimiterRow(60), ...shortRows(120)]],
    ['ended by a list item holding the next', [...narrowTable, `- ${pipeRow(60)}`, `  ${delimiterRow(60)}`, ...shortRows(120, '  ')]],
    ['ended by a quote holding the next', [...narrowTable, `> ${pipeRow(60)}`, `> ${delimiterRow(60)}`, ...shortRows(120, '> ')]],
    ['headed by a line that continues a quote lazily', ['> a', pipeRow(60), `> ${delimiterRow(60)}`, ...shortRows(120, '> ')]],
    ['of one column marked by a colon, with no pipe', ['Status', ':--', ...Array.from({ length: 5_100 }, () => 'ok')]],
  ])('counts the cells of the table %s', (_name, lines) => {
    const text = lines.join('\n');
    expect(drawnCells(text)).toBeGreaterThan(MARKDOWN_MAX_TABLE_CELLS);
    expect(markdownExcess(text)).toMatchObject({ kind: 'cells' });
  });

  it.each([
    ['a 40-column table of 100 rows', [pipeRow(40), delimiterRow(40), ...shortRows(100)], 4_040],
    ['a wide table, a heading, then a long narrow one', [pipeRow(30), delimiterRow(30), ...shortRows(20), '## Detail', 'a | b', '-|-', ...Array.from({ length: 2_000 }, () => '1 | 2')], 4_632],
  ])('lays out %s, cell for cell', (_name, lines, cells) => {
    const text = lines.join('\n');
    expect(drawnCells(text)).toBe(cells);
    expect(markdownExcess(text)).toBeNull();
  });

  it('lays out every document of the bundled handbook', () => {
    expect(bundledEntries.length).toBeGreaterThan(0);
    for (const entry of bundledEntries) expect(markdownExcess(entry.text), entry.path).toBeNull();
  });

  // The renderer ends a line at a line feed, a carriage return or both.
  it('reads line ends as the renderer does', () => {
    const html = rendered('# One\r# Two\r\n> quoted\r\r| a | b |\r|---|---|\r| 1 | 2 |');
    expect([count(html, /<h1>/g), count(html, /<blockquote>/g), count(html, /<t[dh]>/g)]).toEqual([2, 1, 4]);
  });

  const crLines = (text: string) => text.replaceAll('\n', '\r');
  const crlfLines = (text: string) => text.replaceAll('\n', '\r\n');
  it.each([
    ['a 300-column table, lines ended by CR', crLines(table(300, 30_000)), { kind: 'cells', line: 18 }],
    ['a 300-column table, lines ended by CR LF', crlfLines(table(300, 30_000)), { kind: 'cells', line: 18 }],
    ['200 nested quotes, lines ended by CR', Array.from({ length: 200 }, (_, i) => `${'>'.repeat(i + 1)} q`).join('\r'), { kind: 'depth', line: MARKDOWN_MAX_DEPTH + 1 }],
    ['1,500 underlined headings, lines ended by CR', crLines(underlined(1_500, '=')), { kind: 'underlines', line: 2 * (MARKDOWN_MAX_UNDERLINES + 1) }],
    ['an ordinary report, lines ended by CR LF', crlfLines(section.repeat(40)), null],
  ])('%s', (_name, text, excess) => {
    expect(text.length).toBeLessThanOrEqual(MARKDOWN_MAX_CHARS);
    expect(markdownExcess(text)).toEqual(excess);
  });
});
