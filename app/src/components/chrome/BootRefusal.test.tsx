import { afterEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { BootFailed, BootRefusal, QUIT_REFUSED_SENTENCE } from './BootRefusal';
import type { RefusedEnv } from '@/lib/env';
import { appWindow } from '@/lib/shell';
import { installFakeShell, removeFakeShell } from '@/test/fakeShell';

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
    vi.restoreAllMocks();
  });

  it('offers no Quit in a browser tab, which the person closes', () => {
    render(<BootFailed step="loading the backend client" reason="gone" />);
    expect(screen.getByText(/^Quit and open the app again\./)).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
  });

  it.each([
    ['closes the window', true, false],
    ['says so when the window stays', false, true],
  ])('in the desktop app, Quit %s', (_name, closing, told) => {
    installFakeShell();
    const close = vi.spyOn(appWindow, 'close').mockReturnValue(closing);
    render(<BootFailed step="loading the backend client" reason="gone" />);
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Quit' }));
    expect(close).toHaveBeenCalledTimes(1);
    expect(screen.queryByText(QUIT_REFUSED_SENTENCE) !== null).toBe(told);
  });
});
