// Every text the bound lets through must lay out in time that grows with its
// length, not with its square: each construct is rendered at a size and at
// twice that size, through the bound and the renderer as a screen draws it.
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { fastestMs } from '@/test/timing';
import { Markdown } from './index';

const render = (text: string) =>
  renderToStaticMarkup(
    <Markdown fromPath="docs/report.md" repoRoot="" onAnchor={() => {}}>
      {text}
    </Markdown>,
  );

const CEILING_MS = 8_000;

describe('laying out markdown', () => {
  it.each([
    ['unclosed HTML comments', 'a <!-- ', 32_000],
    ['unclosed processing instructions', 'a <? ', 32_000],
    ['unclosed declarations', 'a <!X ', 32_000],
    ['quotes and lists interleaved on every line', '> - > - > - x\n', 16_000],
    ['quotes each ended by a blank line', '> a\n\n', 16_000],
    ['nested items going back to the outer list', '- a\n  - b\n', 16_000],
    ['lines continuing a quote without its mark', '> a\nb\nb\nb\n', 16_000],
    ['paragraphs with a few unclosed comments each', 'a <!-- b <? c <!D\n\n', 32_000],
  ])('grows linearly with %s', (_name, unit, size) => {
    const text = (n: number) => unit.repeat(Math.ceil(n / unit.length));
    render(text(size / 8));
    const once = fastestMs(() => render(text(size)), 2);
    const twice = fastestMs(() => render(text(2 * size)), 2);
    expect(twice).toBeLessThan(3.5 * once + 100);
    expect(twice).toBeLessThan(CEILING_MS);
  });
});
