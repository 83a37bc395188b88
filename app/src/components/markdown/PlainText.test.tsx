import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { BLOCK_MAX_CHARS, BLOCK_MAX_RUN_CHARS } from '@/lib/markdown/textBlocks';
import { MarkdownBound } from './MarkdownBound';
import { PlainText } from './PlainText';

describe('a text past the markdown bound', () => {
  it('is drawn whole in small blocks that are skipped while off screen, without ligatures', () => {
    const row = (i: number) => `| QA-${i} | ADVISORY | Checkout shows the wrong total | open |`;
    const text = `# QA report\n\n${Array.from({ length: 3_000 }, (_, i) => row(i)).join('\n')}\n${'>'.repeat(20_000)}\n`;
    const { container } = render(<MarkdownBound text={text}>{null}</MarkdownBound>);
    expect(screen.getByRole('note').textContent).toMatch(/^Shown as plain text: /);
    const pre = container.querySelector('pre')!;
    expect(pre.textContent).toBe(text);
    expect(pre.className).toContain('[font-variant-ligatures:none]');
    const blocks = [...pre.children] as HTMLElement[];
    expect(blocks.length).toBeGreaterThan(60);
    for (const block of blocks) {
      // The run of ">" is one word, kept whole in a block of its own.
      const word = !/\s/.test(block.textContent!.trimEnd());
      expect(block.textContent!.length).toBeLessThanOrEqual(word ? BLOCK_MAX_RUN_CHARS + 1 : BLOCK_MAX_CHARS + 1);
      expect(block.className).toContain('[content-visibility:auto]');
      expect(block.style.containIntrinsicHeight).toMatch(/^auto \d+px$/);
    }
  });
});

describe('copying from a text past the markdown bound', () => {
  // A line three blocks long between two short ones: the blocks cut it twice.
  const line = Array.from({ length: 900 }, (_, i) => String(i).padStart(9, '.')).join(' ');
  const text = `# QA report\n${line}\nlast line\n`;

  function copied(select: (pre: HTMLPreElement, range: Range) => void) {
    const { container } = render(<PlainText text={text} />);
    const pre = container.querySelector('pre')!;
    const range = document.createRange();
    select(pre, range);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    const data: Record<string, string> = {};
    const unhandled = fireEvent.copy(pre, { clipboardData: { setData: (type: string, value: string) => (data[type] = value) } });
    return { pre, copied: data['text/plain'], unhandled };
  }

  const textNode = (pre: HTMLPreElement, block: number) => pre.children[block]!.firstChild!;

  const starts = (blocks: readonly string[]) => blocks.map((_, i) => blocks.slice(0, i).join('').length);

  it.each([
    ['the whole text', (pre: HTMLPreElement, range: Range) => range.selectNodeContents(pre), () => text],
    [
      'from inside the first block to inside the last',
      (pre: HTMLPreElement, range: Range) => {
        range.setStart(textNode(pre, 0), 2);
        range.setEnd(textNode(pre, pre.children.length - 1), 4);
      },
      (blocks: readonly string[]) => text.slice(2, starts(blocks).at(-1)! + 4),
    ],
    [
      'from a block edge to the edge between two blocks',
      (pre: HTMLPreElement, range: Range) => {
        range.setStart(pre.children[1]!, 0);
        range.setEnd(pre, 3);
      },
      (blocks: readonly string[]) => blocks.slice(1, 3).join(''),
    ],
  ])('%s gives back the characters exactly', (_name, select, expected) => {
    const { pre, copied: got, unhandled } = copied(select);
    const blocks = [...pre.children].map((b) => b.textContent!);
    // The long line is cut across blocks, so the text is drawn in at least four.
    expect(blocks.length).toBeGreaterThanOrEqual(4);
    expect(got).toBe(expected(blocks));
    expect(unhandled).toBe(false);
  });

  it('leaves a selection that reaches outside the text to the browser', () => {
    const { container } = render(
      <div>
        <p>before</p>
        <PlainText text={text} />
      </div>,
    );
    const range = document.createRange();
    range.setStart(container.querySelector('p')!.firstChild!, 1);
    range.setEnd(container.querySelector('pre')!.children[1]!.firstChild!, 5);
    document.getSelection()!.removeAllRanges();
    document.getSelection()!.addRange(range);
    let set = false;
    const unhandled = fireEvent.copy(container.querySelector('pre')!, { clipboardData: { setData: () => (set = true) } });
    expect([set, unhandled]).toEqual([false, true]);
  });
});
