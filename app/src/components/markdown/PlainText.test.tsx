import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { BLOCK_MAX_CHARS } from '@/lib/markdown/textBlocks';
import { MarkdownBound } from './MarkdownBound';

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
      expect(block.textContent!.length).toBeLessThanOrEqual(BLOCK_MAX_CHARS + 1);
      expect(block.className).toContain('[content-visibility:auto]');
      expect(block.style.containIntrinsicHeight).toMatch(/^auto \d+px$/);
    }
  });
});
