import { describe, expect, it } from 'vitest';
import { BLOCK_MAX_CHARS, BLOCK_MAX_LINES, estimatedRows, textBlocks } from './textBlocks';

const lines = (n: number, width = 10) => Array.from({ length: n }, (_, i) => String(i).padEnd(width, '.')).join('\n');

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
  ])('%s: the blocks join to the text exactly, each within its bounds', (_name, text) => {
    const blocks = textBlocks(text);
    expect(blocks.map((b) => b.text).join('')).toBe(text);
    blocks.forEach((b, i) => {
      expect(b.text.length).toBeGreaterThan(0);
      expect(b.text.length).toBeLessThanOrEqual(BLOCK_MAX_CHARS + 1);
      expect(b.lineLengths.length).toBeLessThanOrEqual(BLOCK_MAX_LINES);
      // A block cut inside a line never leaves the next to open on an empty row, nor splits a character.
      if (i > 0 && !blocks[i - 1]!.text.endsWith('\n')) expect(b.text.startsWith('\n')).toBe(false);
      expect(/^[\uDC00-\uDFFF]/.test(b.text)).toBe(false);
    });
  });

  it('cuts at line ends while the lines fit, and a long line only where it must', () => {
    const text = `${lines(3)}\n${'y'.repeat(BLOCK_MAX_CHARS + 10)}\nlast`;
    expect(textBlocks(text).map((b) => b.lineLengths)).toEqual([[10, 10, 10], [BLOCK_MAX_CHARS], [10, 4]]);
  });
});

describe('estimatedRows', () => {
  it('counts a row for every line and wraps the long ones', () => {
    const [block] = textBlocks(`short\n\n${'z'.repeat(250)}`);
    expect(estimatedRows(block!, 100)).toBe(1 + 1 + 3);
    expect(estimatedRows(block!, 0)).toBe(5 + 1 + 250);
  });
});
