import { afterEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { installFakeShell, removeFakeShell } from '@/test/fakeShell';
import { Markdown, NO_CLONE_TO_REVEAL } from './index';

afterEach(() => {
  removeFakeShell();
  vi.restoreAllMocks();
});

function show(text: string, repoRoot = '/home/me/plim', onAnchor = vi.fn()) {
  const view = render(
    <Markdown fromPath="docs/00-start-here.md" repoRoot={repoRoot} onAnchor={onAnchor}>
      {text}
    </Markdown>,
  );
  return { ...view, onAnchor };
}

describe('Markdown', () => {
  it('shows raw HTML as its characters and creates no element from it', () => {
    const { container } = show('<script>window.owned = 1</script>\n\nA line with <b>bold</b> inline.\n\n> <img src=x onerror=alert(1)>');
    expect(container.querySelector('script, b, img')).toBeNull();
    expect(container.textContent).toContain('<script>window.owned = 1</script>');
    expect(container.textContent).toContain('<b>bold</b>');
    expect(container.querySelector('blockquote p')?.textContent).toBe('<img src=x onerror=alert(1)>');
  });

  it('draws images as chips and never fetches them', () => {
    const { container } = show('![The logo](logo.png) and ![](https://example.com/track.gif) and ![]()');
    expect(container.querySelector('img')).toBeNull();
    expect(container.textContent).toContain('The logo');
    expect(container.textContent).toContain('https://example.com/track.gif');
    expect(container.textContent).toContain('image');
  });

  it('shows task boxes disabled, named done and not done', () => {
    show('- [x] shipped\n- [ ] pending');
    expect((screen.getByRole('checkbox', { name: 'done' }) as HTMLInputElement).disabled).toBe(true);
    expect((screen.getByRole('checkbox', { name: 'not done' }) as HTMLInputElement).checked).toBe(false);
  });

  it('draws each kind of link by its rules', () => {
    const shell = installFakeShell();
    const { onAnchor } = show(
      '[pipeline](11-pipeline.md#2-stage-1) [why](#why-1) [site](https://example.com) [script](../scripts/x.sh) [bad](javascript:alert(1))',
    );
    expect(screen.getByRole('link', { name: 'pipeline' })?.getAttribute('href')).toBe('#/library/docs/11-pipeline.md?h=2-stage-1');
    const anchor = screen.getByRole('link', { name: 'why' });
    expect(anchor?.getAttribute('href')).toBe('#/library/docs/00-start-here.md?h=why-1');
    fireEvent.click(anchor);
    expect(onAnchor).toHaveBeenCalledWith('why-1');

    const external = screen.getByRole('link', { name: 'site' });
    expect(fireEvent.click(external)).toBe(false); // the web view never navigates
    fireEvent.click(screen.getByRole('button', { name: 'script' }));
    expect(shell.calls.map((c) => [c.command, c.args])).toEqual([
      ['plugin:opener|open_url', { url: 'https://example.com' }],
      ['plugin:opener|reveal_item_in_dir', { path: '/home/me/plim/scripts/x.sh' }],
    ]);
    const dead = screen.getByText('bad');
    expect(dead.closest('a')).toBeNull();
    expect(dead.closest('[title]')?.getAttribute('title')).toBe('The app can only open http, https, mailto and tel links — not javascript:.');
  });

  it('opens an outward link in a fresh window outside the shell', () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    show('[site](https://example.com)');
    fireEvent.click(screen.getByRole('link', { name: 'site' }));
    expect(open).toHaveBeenCalledWith('https://example.com', '_blank', 'noopener,noreferrer');
  });

  it('leaves file links inert without a clone to reveal them in', () => {
    const shell = installFakeShell();
    show('[notes](../notes.txt)', '');
    expect(screen.queryByRole('button', { name: 'notes' })).toBeNull();
    expect(screen.getByText('notes').closest('[title]')?.getAttribute('title')).toBe(NO_CLONE_TO_REVEAL);
    fireEvent.click(screen.getByText('notes'));
    expect(shell.calls).toEqual([]);
  });

  it('shows a document past the markdown bound as plain text under the shared note', () => {
    const text = `# Playbook\n\n${'>'.repeat(20_000)}\n\n${'*_'.repeat(20_000)}`;
    const { container } = show(text);
    expect(screen.getByRole('note').textContent).toBe(
      'Shown as plain text: line 3 nests quotes or lists more than 24 levels deep. Nothing in the file is changed or left out.',
    );
    expect(container.querySelector('pre')?.textContent).toBe(text);
    expect(container.querySelector('h1, blockquote')).toBeNull();
  });
});
