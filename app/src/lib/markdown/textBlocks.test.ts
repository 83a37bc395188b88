// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { BLOCK_MAX_CHARS, BLOCK_MAX_LINES, BLOCK_MAX_RUN_CHARS, estimatedRows, textBlocks } from './textBlocks';

const lines = (n: number, width = 10) => Array.from({ length: n }, (_, i) => String(i).padEnd(width, '.')).join('\n');
// Words of nine characters, each followed by a space: ten characters a word.
const words = (n: number) => Array.from({ length: n }, (_, i) => `w${String(i).padStart(7, '0')}x `).join('');

describe('textBlocks', () => {
  it.each([
    ['empty', ''],
    ['one short line', 'hello'],
    ['a trailing line feed', 'a\nb\n'],
    ['blank lines', '\n\n\na\n\n'],
    ['CRLF endings, kept as written', 'a\r\nb\r\n'],
    ['more lines than a block holds', lines(BLOCK_MAX_LINES * 3 + 7)],
    ['more characters than a block holds', lines(200, 90)],
    ['one line far longer than a block', 'x'.repeat(BLOCK_MAX_CHARS * 5 + 3)],
    ['a line exactly a block long', `${'x'.repeat(BLOCK_MAX_CHARS)}\nnext`],
    ['astral characters at every cut', '😀'.repeat(BLOCK_MAX_CHARS * 2)],
    ['astral characters at the cut of a word past the run limit', `a${'😀'.repeat(BLOCK_MAX_RUN_CHARS / 2 + 10)}`],
    ['a long line of words', words(2_000)],
  ])('%s: the blocks join to the text exactly, each within its bounds', (_name, text) => {
    const blocks = textBlocks(text);
    expect(blocks.map((b) => b.text).join('')).toBe(text);
    blocks.forEach((b, i) => {
      expect(b.text.length).toBeGreaterThan(0);
      // Only a word longer than a block takes a block past the character bound.
      expect(b.text.length).toBeLessThanOrEqual(/\s/.test(b.text.trimEnd()) ? BLOCK_MAX_CHARS + 1 : BLOCK_MAX_RUN_CHARS + 1);
      expect(b.lineLengths.length).toBeLessThanOrEqual(BLOCK_MAX_LINES);
      // A block cut inside a line never leaves the next to open on an empty row, nor splits a character.
      if (i > 0 && !blocks[i - 1]!.text.endsWith('\n')) expect(b.text.startsWith('\n')).toBe(false);
      expect(/^[\uDC00-\uDFFF]/.test(b.text)).toBe(false);
    });
  });

  it('cuts at line ends while the lines fit, and a long line only where it must', () => {
    const text = `${lines(3)}\n${words(BLOCK_MAX_CHARS / 10 + 1)}\nlast`;
    expect(textBlocks(text).map((b) => b.lineLengths)).toEqual([[10, 10, 10], [BLOCK_MAX_CHARS], [10, 4]]);
  });

  // Each block opens a new row, so a cut inside a word would draw a line break in the middle of it.
  it.each([
    ['a line of words, after the last space that fits', `Notes: ${words(1_000)}`, (cut: string) => cut.endsWith(' ')],
    ['a word longer than a block, not at all', 'f'.repeat(BLOCK_MAX_CHARS * 3), () => false],
    ['a word longer than a block between words, after it', `${words(5)}${'f'.repeat(BLOCK_MAX_CHARS * 3)} ${words(5)}`, (cut: string) => cut.endsWith(' ')],
  ])('cuts %s', (_name, text, soundCut) => {
    const blocks = textBlocks(text);
    const cuts = blocks.slice(0, -1).map((b) => b.text);
    expect(cuts.every(soundCut)).toBe(true);
    expect(blocks.length).toBe(cuts.length + 1);
    if (cuts.length === 0) expect(blocks[0]!.text).toBe(text);
  });

  it('cuts a word longer than the run limit at the limit', () => {
    const text = 'f'.repeat(BLOCK_MAX_RUN_CHARS + 5);
    expect(textBlocks(text).map((b) => b.text.length)).toEqual([BLOCK_MAX_RUN_CHARS, 5]);
  });
});

describe('estimatedRows', () => {
  it('counts a row for every line and wraps the long ones', () => {
    const [block] = textBlocks(`short\n\n${'z'.repeat(250)}`);
    expect(estimatedRows(block!, 100)).toBe(1 + 1 + 3);
    expect(estimatedRows(block!, 0)).toBe(5 + 1 + 250);
  });
});
