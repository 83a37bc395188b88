import { describe, expect, it } from 'vitest';
import { excessNote, markdownExcess, MARKDOWN_MAX_CHARS, MARKDOWN_MAX_DEPTH, MARKDOWN_MAX_MARKS, MARKDOWN_MAX_UNDERLINES } from './bound';

/** `count` headings underlined with `underline`, each line prefixed with `prefix`. */
const underlined = (count: number, underline: string, prefix = '') => Array.from({ length: count }, (_, i) => `${prefix}Section ${i}\n${prefix}${underline}`).join('\n');

const envTable = `| NAME | Preview |\n|---|---|\n${Array.from({ length: 300 }, (_, i) => `| NEXT_PUBLIC_VAR_${i}_X | **yes** |`).join('\n')}\n`;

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
  ])('%s', (_name, text, excess) => {
    expect(markdownExcess(text)).toEqual(excess);
  });

  it('resets the mark count at each blank line', () => {
    const paragraph = '*'.repeat(MARKDOWN_MAX_MARKS);
    expect(markdownExcess(`${paragraph}\n\n${paragraph}\n \n${paragraph}`)).toBeNull();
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
    expect(excessNote({ kind: 'size', chars: 1_234_567 })).toBe(
      'Shown as plain text: at 1,235 KB it is longer than the 100 KB laid out as formatted markdown. Nothing in the file is changed or left out.',
    );
  });
});
