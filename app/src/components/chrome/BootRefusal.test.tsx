import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { BootFailed, BootRefusal, QUIT_REFUSED_SENTENCE } from './BootRefusal';
import type { RefusedEnv } from '@/lib/env';
import { fakeWindowClose, installFakeShell, removeFakeShell, removeWindowClose, type WindowCloseOutcome } from '@/test/fakeShell';

function factsOf(container: HTMLElement): Record<string, string> {
  const labels = [...container.querySelectorAll('dt')];
  return Object.fromEntries(labels.map((dt) => [dt.textContent ?? '', dt.nextElementSibling?.textContent ?? '']));
}

describe('BootRefusal', () => {
  it('prints each paragraph of the detail and the configured offender', () => {
    const status: RefusedEnv = {
      mode: 'refused',
      code: 'ref_mismatch',
      title: 'This build is pinned to aaaa. Refusing to connect to bbbb.',
      detail: 'One.\n\nTwo.',
      offender: 'bbbb',
    };
    const { container } = render(<BootRefusal status={status} />);
    expect([...container.querySelectorAll('main p')].map((p) => p.textContent).slice(0, 2)).toEqual(['One.', 'Two.']);
    expect(factsOf(container)).toEqual({
      Guard: 'ref_mismatch',
      Configured: 'bbbb',
      'Fix in': 'app/.env.local',
      Build: 'v0.8.0',
    });
    expect(screen.getByText(/Clearing both variables is always safe/)).toBeTruthy();
  });

  it('shows no Configured row when the refusal names nothing', () => {
    const status: RefusedEnv = { mode: 'refused', code: 'privileged_key', title: 'That is not an anon key', detail: 'Only one.' };
    const { container } = render(<BootRefusal status={status} />);
    expect(Object.keys(factsOf(container))).toEqual(['Guard', 'Fix in', 'Build']);
  });
});

describe('BootFailed', () => {
  afterEach(() => {
    removeFakeShell();
    removeWindowClose();
    vi.restoreAllMocks();
  });

  it('offers no Quit in a browser tab, which the person closes', () => {
    render(<BootFailed step="loading the backend client" reason="gone" />);
    expect(screen.getByText(/^Quit and open the app again\./)).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
  });

  // The desktop web view reads the window closed as soon as it passes the
  // request on, so only the shell's answer tells a refusal from a close.
  it.each<[string, WindowCloseOutcome, boolean]>([
    ['the shell closes the window, says nothing', 'closes', false],
    ['the shell refuses, says the window stayed', 'refused by the shell', true],
    ['the web view keeps the window, says so too', 'kept by the web view', true],
  ])('in the desktop app, Quit when %s', async (_name, outcome, told) => {
    const shell = installFakeShell();
    const close = fakeWindowClose(shell, outcome);
    render(<BootFailed step="loading the backend client" reason="gone" />);
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Quit' }));
    await waitFor(() => expect(close).toHaveBeenCalledTimes(1));
    if (told) expect((await screen.findByRole('alert')).textContent).toBe(QUIT_REFUSED_SENTENCE);
    else {
      // Every answer the page could still get has come in.
      await act(async () => {
        await new Promise((resolve) => setTimeout(resolve, 0));
      });
      expect(screen.queryByRole('alert')).toBeNull();
    }
  });
});
