// Texts whose layout once grew with the square of their length, at the sizes
// `make bench` times them (scripts/bench/markdown_growth.sh): each is drawn
// whole, through the bound and the renderer as a screen draws it.
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { Markdown } from './index';

const drawn = (text: string) => {
  const box = document.createElement('div');
  box.innerHTML = renderToStaticMarkup(
    <Markdown fromPath="docs/report.md" repoRoot="" onAnchor={() => {}}>
      {text}
    </Markdown>,
  );
  return box;
};

const text = (unit: string, size: number) => unit.repeat(Math.ceil(size / unit.length));

describe('laying out markdown', () => {
  it.each([
    ['unclosed HTML comments', 'a <!-- ', 32_000],
    ['unclosed processing instructions', 'a <? ', 32_000],
    ['unclosed declarations', 'a <!X ', 32_000],
    ['quotes and lists interleaved on every line', '> - > - > - x\n', 16_000],
    ['quotes each ended by a blank line', '> a\n\n', 16_000],
    ['nested items going back to the outer list', '- a\n  - b\n', 16_000],
    ['lines continuing a quote without its mark', '> a\nb\nb\nb\n', 16_000],
  ])('shows %s as the plain text they are', (_name, unit, size) => {
    const box = drawn(text(unit, size));
    expect(box.querySelector('[role="note"]')?.textContent).toMatch(/^Shown as plain text: /);
    expect(box.querySelector('pre')?.textContent).toBe(text(unit, size));
  });

  it('draws paragraphs with a few unclosed comments each as paragraphs showing them', () => {
    const unit = 'a <!-- b <? c <!D\n\n';
    const box = drawn(text(unit, 32_000));
    expect(box.querySelector('[role="note"]')).toBeNull();
    const paragraphs = [...box.querySelectorAll('p')].map((p) => p.textContent);
    expect(paragraphs).toEqual(Array.from({ length: Math.ceil(32_000 / unit.length) }, () => 'a <!-- b <? c <!D'));
  });
});
