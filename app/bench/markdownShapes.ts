// The texts of the markdown benchmark. For each of the markdown bound's
// limits, the costliest shapes of text it still lays out as markdown, and
// blocks no limit weighs, each grown to the largest the bound lets through
// (`largestWithin`); ordinary documents of the kinds the bound must keep
// laying out, for comparison; and the prose of the same length every text
// is compared with.
import { bundledEntries } from '@/lib/library';
import { MARKDOWN_MAX_CHARS, MARKDOWN_MAX_DEPTH, markdownExcess } from '@/lib/markdown/bound';
import { findingsTable } from '@/test/findingsTable';
import { optionList, snakeCaseReference } from '@/test/referenceDocuments';

export interface Shape {
  readonly name: string;
  /** The bound's limit the shape runs up to. */
  readonly limit: string;
  /** The shape at size `n` (n ≥ 1): the larger n, the costlier. */
  readonly make: (n: number) => string;
}

/** Paragraphs of words, lines of about 70 characters, `length` characters in all. */
export function proseOf(length: number): string {
  const words = 'the build went green after the second run and the form now keeps its values'.split(' ');
  const lines: string[] = [];
  let total = 0;
  for (let i = 0; total < length; ) {
    let line = '';
    while (line.length < 70) line += `${words[i++ % words.length]} `;
    lines.push(lines.length % 12 === 11 ? `${line.trimEnd()}\n` : line.trimEnd());
    total += line.length + 1;
  }
  return lines.join('\n').slice(0, length);
}

/** `units` copies of `unit` in paragraphs of `perParagraph` copies. */
function paragraphs(unit: string, units: number, perParagraph: number): string {
  const out: string[] = [];
  for (let left = units; left > 0; left -= perParagraph) out.push(unit.repeat(Math.min(left, perParagraph)));
  return out.join('\n\n');
}

/** `text`, then prose up to the size bound. */
const atSizeBound = (text: string) => `${text}\n\n${proseOf(Math.max(0, MARKDOWN_MAX_CHARS - text.length - 2))}`;

const deep = MARKDOWN_MAX_DEPTH;

export const SHAPES: readonly Shape[] = [
  // GFM lays out every row of a table as wide as its header row.
  { name: 'a table of n columns and n one-letter rows', limit: 'cells', make: (n) => `${'a|'.repeat(n)}a\n${'-|'.repeat(n)}-\n${'a\n'.repeat(n)}` },
  { name: 'a table of 300 columns and n short rows', limit: 'cells', make: (n) => `|${' a |'.repeat(300)}\n|${'---|'.repeat(300)}\n${'| a |\n'.repeat(n)}` },
  { name: 'a table of 2 columns and n rows', limit: 'cells', make: (n) => `a|b\n-|-\n${'1|2\n'.repeat(n)}` },
  { name: `quotes ${deep} deep, n times`, limit: 'depth', make: (n) => `${'>'.repeat(deep)} x\n\n`.repeat(n) },
  { name: `lists ${deep} deep, n lines`, limit: 'depth', make: (n) => `${'- '.repeat(deep)}x\n`.repeat(n) },
  { name: 'a list of n one-letter items', limit: 'levels', make: (n) => '- a\n'.repeat(n) },
  { name: 'a list of n one-letter items, then prose to the size bound', limit: 'levels', make: (n) => atSizeBound('- a\n'.repeat(n)) },
  { name: 'n quotes each ended by a blank line', limit: 'containers', make: (n) => '> a\n\n'.repeat(n) },
  { name: 'n underlined headings', limit: 'underlines', make: (n) => 'a\n=\n'.repeat(n) },
  { name: 'n strike marks, 4,000 a paragraph', limit: 'marks', make: (n) => paragraphs('~a', n, 4_000) },
  { name: 'n strike marks, then prose to the size bound', limit: 'marks', make: (n) => atSizeBound(paragraphs('~a', n, 4_000)) },
  { name: 'n emphasis marks, 4,000 a paragraph', limit: 'marks', make: (n) => paragraphs('*_', n, 2_000) },
  // Each closes the one before, so a paragraph holds twice as many of them.
  { name: 'n strong words, 4,000 a paragraph, then prose to the size bound', limit: 'marks', make: (n) => atSizeBound(paragraphs('**a** ', n, 4_000)) },
  { name: 'n code spans in one paragraph, then prose to the size bound', limit: 'marks', make: (n) => atSizeBound('`a` '.repeat(n)) },
  { name: 'n lines ended by two spaces', limit: 'breaks', make: (n) => 'a  \n'.repeat(n) },
  { name: 'n lines ended by two spaces, then prose to the size bound', limit: 'breaks', make: (n) => atSizeBound('a  \n'.repeat(n)) },
  { name: 'n lines ended by a backslash', limit: 'breaks', make: (n) => 'a\\\n'.repeat(n) },
  { name: 'n lines ended by a backslash, then prose to the size bound', limit: 'breaks', make: (n) => atSizeBound('a\\\n'.repeat(n)) },
  { name: '32 open HTML comments in each of n paragraphs', limit: 'html', make: (n) => `${'a <!-- '.repeat(32)}${proseOf(3_000).replaceAll('\n', ' ')}\n\n`.repeat(n) },
  // Blocks no limit weighs: every one costs about what a list item does.
  { name: 'n one-letter paragraphs', limit: 'none', make: (n) => 'a\n\n'.repeat(n) },
  { name: 'n one-letter headings', limit: 'none', make: (n) => '# a\n'.repeat(n) },
];

const pipeRow = (columns: number) => `|${' a |'.repeat(columns)}`;
const delimiterRow = (columns: number) => `|${'---|'.repeat(columns)}`;
const section = `## Run 3\n\n> Verdict: pass\n> with notes\n\n- [x] build green\n  - npm run build\n- [x] forms\n\nText after the list.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n`;

const longestHandbookDocument = () => bundledEntries.reduce((a, b) => (b.text.length > a.text.length ? b : a));

/** Ordinary documents the bound lays out, by name. */
export const REFERENCES: readonly { readonly name: string; readonly make: () => string }[] = [
  { name: 'the longest handbook document', make: () => longestHandbookDocument().text },
  { name: 'a QA report whose findings table fills the size bound', make: () => findingsTable(MARKDOWN_MAX_CHARS) },
  { name: 'a report of 90 runs with quotes, lists and tables', make: () => section.repeat(90) },
  { name: 'a list of 12,000 one-word items', make: () => '- item\n'.repeat(12_000) },
  { name: 'an option reference of 900 items, each with three code spans and a strong word', make: () => optionList(900) },
  { name: 'a reference of 1,200 lines of snake_case names in one paragraph', make: () => snakeCaseReference(1_200) },
  { name: 'a 40-column table of 100 one-cell rows', make: () => [pipeRow(40), delimiterRow(40), ...Array.from({ length: 100 }, () => '| a |')].join('\n') },
  {
    name: 'a 30-column table, a heading, then a 2-column table of 2,000 rows',
    make: () => [pipeRow(30), delimiterRow(30), ...Array.from({ length: 20 }, () => '| a |'), '## Detail', 'a | b', '-|-', ...Array.from({ length: 2_000 }, () => '1 | 2')].join('\n'),
  },
];

/** The largest n whose text the bound lays out as markdown (0 when none). */
export function largestWithin(make: (n: number) => string): number {
  const within = (n: number) => {
    const text = make(n);
    return text.length <= MARKDOWN_MAX_CHARS && markdownExcess(text) === null;
  };
  let low = 0;
  let high = 1;
  while (within(high)) {
    low = high;
    high *= 2;
  }
  while (high - low > 1) {
    const mid = Math.floor((low + high) / 2);
    if (within(mid)) low = mid;
    else high = mid;
  }
  return low;
}
