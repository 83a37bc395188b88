import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { AppRoleName } from '@/lib/supabase';
import { fakeClient, sessionFor } from '@/test/fakeClient';
import { mountApp } from '@/test/mountApp';
import { CHORD_TIMEOUT_MS } from './model';

async function mount(role: AppRoleName = 'owner', path = '/pipeline') {
  const fake = fakeClient({ session: sessionFor(role), db: { listProjects: vi.fn(async () => []) } });
  const { router } = mountApp(path, fake.client);
  await screen.findByRole('button', { name: /Command/ });
  return router;
}

const press = (key: string, target: Element | Window = document.body, mods: Record<string, boolean> = {}) =>
  fireEvent.keyDown(target, { key, ...mods });
const dialogOpen = (title: string) =>
  [...document.querySelectorAll('dialog')].find((d) => d.querySelector('h2')?.textContent === title)?.hasAttribute('open') ?? false;
const settle = (ms: number) => act(() => new Promise((r) => setTimeout(r, ms)));

describe('keyboard shortcuts in the frame', () => {
  it('jumps on "g" then a letter, and lets a lone "g" expire', async () => {
    const router = await mount();
    press('g');
    press('h');
    await waitFor(() => expect(router.state.location.pathname).toBe('/home'));
    press('g');
    await settle(CHORD_TIMEOUT_MS + 100);
    press('s');
    await settle(50);
    expect(router.state.location.pathname).toBe('/home');
  });

  it('lets default actions through unless a key was a shortcut', async () => {
    await mount();
    expect(press('g')).toBe(true);
    expect(press('p')).toBe(false);
    expect(press('x')).toBe(true);
  });

  it('toggles the list on "?", but "?" and "g" in a text field are only text', async () => {
    const router = await mount();
    press('?');
    expect(dialogOpen('Shortcuts')).toBe(true);
    expect(screen.getByText('Every keyboard shortcut this app has — nothing here changes anything.')).toBeDefined();
    expect(screen.getByText('Open the command palette')).toBeDefined();
    expect(screen.getAllByText('then')).toHaveLength(5);
    expect(screen.getAllByText('or')).toHaveLength(3);
    press('?');
    await waitFor(() => expect(dialogOpen('Shortcuts')).toBe(false));

    const input = document.createElement('input');
    document.body.append(input);
    press('?', input);
    press('g', input);
    press('h', input);
    await settle(20);
    expect(dialogOpen('Shortcuts')).toBe(false);
    expect(router.state.location.pathname).toBe('/pipeline');
    input.remove();
  });

  it('stands aside while the palette is open and forgets a "g" pressed before it opened', async () => {
    const router = await mount();
    press('g');
    fireEvent.keyDown(window, { key: 'k', ctrlKey: true });
    // The palette's script arrives on first use.
    await waitFor(() => expect(dialogOpen('Command')).toBe(true));
    press('h');
    press('?');
    await settle(20);
    expect(dialogOpen('Shortcuts')).toBe(false);
    fireEvent.keyDown(window, { key: 'k', ctrlKey: true });
    await waitFor(() => expect(dialogOpen('Command')).toBe(false));
    press('h');
    await settle(20);
    expect(router.state.location.pathname).toBe('/pipeline');
  });

  it('sends a developer who jumps to the contracts back home', async () => {
    const router = await mount('dev');
    press('g');
    press('k');
    await waitFor(() => expect(router.state.location.pathname).toBe('/home'));
  });
});
