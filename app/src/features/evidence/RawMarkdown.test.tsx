import { afterEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { MARKDOWN_MAX_CHARS } from '@/lib/markdown/bound';
import { RawMarkdown } from './RawMarkdown';

describe('RawMarkdown stays inert', () => {
  afterEach(() => {
    delete (window as { pwned?: unknown }).pwned;
  });

  it('shows raw HTML as its characters: a script, an onerror attribute and a comment run and load nothing', () => {
    const source = [
      '<script>window.pwned = 1</script>',
      '',
      'Before <img src="https://tracker.example/p.gif" onerror="window.pwned = 2"> after <!-- hidden -->',
    ].join('\n');
    const { container } = render(<RawMarkdown>{source}</RawMarkdown>);
    expect(container.querySelector('script, img, [onerror]')).toBeNull();
    expect(container.textContent).toContain('<script>window.pwned = 1</script>');
    expect(container.textContent).toContain('onerror="window.pwned = 2"');
    expect(container.textContent).toContain('<!-- hidden -->');
    expect((window as { pwned?: unknown }).pwned).toBeUndefined();
  });

  it('draws an image as a pill of its text, never loading the address', () => {
    const { container } = render(
      <RawMarkdown>{'![Build badge](https://ci.example/badge.svg) ![](https://ci.example/raw.png) ![]()'}</RawMarkdown>,
    );
    expect(container.querySelector('img')).toBeNull();
    expect(screen.getByText('Build badge')).not.toBeNull();
    expect(screen.getByText('https://ci.example/raw.png')).not.toBeNull();
    expect(screen.getByText('image')).not.toBeNull();
  });

  it('turns links into underlined text with the target in the tooltip; a script address shows empty', () => {
    const { container } = render(
      <RawMarkdown>{'[handoff](https://studio.example/handoff) [run](javascript:alert(1)) https://auto.example'}</RawMarkdown>,
    );
    expect(container.querySelector('a')).toBeNull();
    const link = screen.getByText('handoff');
    expect(link.getAttribute('title')).toBe('https://studio.example/handoff');
    expect(screen.getByText('run').getAttribute('title')).toBe('');
    expect(screen.getByText('https://auto.example').getAttribute('title')).toBe('https://auto.example');
    fireEvent.click(link);
    expect(window.location.href).not.toContain('studio.example');
  });

  it('renders task boxes that cannot be changed, announced as done or not done', () => {
    render(<RawMarkdown>{'- [x] smoke test\n- [ ] load test'}</RawMarkdown>);
    const done = screen.getByRole('checkbox', { name: 'done' }) as HTMLInputElement;
    const open = screen.getByRole('checkbox', { name: 'not done' }) as HTMLInputElement;
    expect([done.checked, open.checked]).toEqual([true, false]);
    expect([done.disabled, open.disabled]).toEqual([true, true]);
  });

  it('keeps a wide table in its own sideways scroller and a code block its language', () => {
    const { container } = render(
      <RawMarkdown>{'| check | result |\n|---|---|\n| lint | pass |\n\n```ts\nconst x = 1;\n```'}</RawMarkdown>,
    );
    const table = container.querySelector('table')!;
    expect(table.parentElement?.className).toContain('overflow-x-auto');
    expect(container.querySelector('code.language-ts')).not.toBeNull();
  });

  it('shows a table of more cells than it lays out as plain text under its own note, and lays out an ordinary one', () => {
    const row = `|${' a |'.repeat(300)}`;
    const rows = Array.from({ length: Math.floor((MARKDOWN_MAX_CHARS - 2 * row.length) / (row.length + 1)) }, () => row);
    const wide = [`|${' h |'.repeat(300)}`, `|${' - |'.repeat(300)}`, ...rows].join('\n');
    expect(wide.length).toBeLessThanOrEqual(MARKDOWN_MAX_CHARS);
    const { container, unmount } = render(<RawMarkdown>{wide}</RawMarkdown>);
    expect(container.querySelector('table')).toBeNull();
    expect(screen.getByRole('note').textContent).toMatch(/^Shown as plain text: by line \d+ its tables hold more than 5,000 cells/);
    expect(container.querySelector('pre')!.textContent).toBe(wide);
    unmount();

    const ordinary = `| ID | Severity | Title | Status |\n|---|---|---|---|\n${Array.from({ length: 400 }, (_, i) => `| QA-${i} | ADVISORY | Wrong total after coupon ${i} | open |`).join('\n')}`;
    const drawn = render(<RawMarkdown>{ordinary}</RawMarkdown>).container;
    expect(drawn.querySelectorAll('tbody tr')).toHaveLength(400);
    expect(screen.queryByRole('note')).toBeNull();
  });

  it('an empty string renders an empty container', () => {
    const { container } = render(<RawMarkdown>{''}</RawMarkdown>);
    expect(container.firstElementChild?.childNodes).toHaveLength(0);
  });
});
