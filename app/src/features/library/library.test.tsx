import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { NOT_IN_SHELL_ERROR, type LibraryEntry } from '@/lib/library';
import { DocView, readingMinutes } from './DocView';
import { ReaderLayout } from './LibraryRoute';
import { LibraryNeedsDesktop, RepoInvalid } from './states';

function entry(text: string): LibraryEntry {
  return { path: 'lessons/x.md', section: 'lessons', title: 'X', description: null, headings: [], text, bytes: text.length };
}

describe('DocView', () => {
  it('gives duplicate headings distinct ids from the rendered document and scrolls the anchor', async () => {
    const scroll = vi.fn();
    Element.prototype.scrollIntoView = scroll;
    const { container } = render(
      <DocView entry={entry('# Title\n\n## Why\n\n## Why\n\n### Why\n\n## !!!\n')} repoRoot="" anchor="why-1" />,
    );
    expect([...container.querySelectorAll('h1, h2, h3')].map((h) => h.id)).toEqual(['title', 'why', 'why-1', 'why-2', 'section']);
    await new Promise((r) => requestAnimationFrame(() => r(null)));
    expect(scroll).toHaveBeenCalled();
    expect(scroll.mock.contexts[0]).toBe(container.querySelector('#why-1'));
    expect(screen.getByRole('complementary', { name: 'On this page' })).toBeTruthy();
  });

  it('shows no contents for two headings', () => {
    render(<DocView entry={entry('## One\n\n## Two\n')} repoRoot="/plim" anchor={null} />);
    expect(screen.queryByRole('complementary', { name: 'On this page' })).toBeNull();
    expect(screen.getByRole('button', { name: /lessons\/x\.md$/ })).toBeTruthy();
  });

  it('offers no reveal without a clone', () => {
    render(<DocView entry={entry('text')} repoRoot="" anchor={null} />);
    expect(screen.queryByRole('button')).toBeNull();
  });

  it.each([
    ['', 1],
    ['x'.repeat(5.5 * 220 * 3), 3],
  ])('reads in whole minutes, at least one', (text, minutes) => {
    expect(readingMinutes(text)).toBe(minutes);
  });
});

describe('states', () => {
  it('names the stored path when the shell is missing', () => {
    render(<LibraryNeedsDesktop path="/home/me/plim" />);
    expect(screen.getByText('This needs the desktop shell')).toBeTruthy();
    expect(screen.getByText('/home/me/plim')).toBeTruthy();
  });

  it('lists missing markers in their own case', () => {
    render(<RepoInvalid path="/tmp" error={{ code: 'NOT_A_PLIM_REPO', message: 'Not it.', missing: ['docs/00-start-here.md', 'lessons'] }} />);
    expect(screen.getByText('That folder is not the Plim repo')).toBeTruthy();
    expect(screen.getByText('docs/00-start-here.md')).toBeTruthy();
    render(<RepoInvalid path="/x" error={{ ...NOT_IN_SHELL_ERROR, code: 'PATH_NOT_FOUND' }} />);
    expect(screen.getByText('The repo path did not open')).toBeTruthy();
  });
});

describe('the reading pane', () => {
  it('takes the focus from a click in its text and the reader keys with it', () => {
    render(
      <ReaderLayout scrollKey="a" rail={<nav>rail</nav>}>
        <p>A long document</p>
      </ReaderLayout>,
    );
    const pane = screen.getByRole('region', { name: 'Reading pane' });
    // A click in the text focuses the nearest box that takes focus: this one.
    expect(pane.tabIndex).toBe(0);
    Object.defineProperty(pane, 'scrollHeight', { value: 9_000 });
    fireEvent.keyDown(pane, { key: 'End', ctrlKey: true });
    expect(pane.scrollTop).toBe(9_000);
    fireEvent.keyDown(pane, { key: 'Home' });
    expect(pane.scrollTop).toBe(0);
  });
});
