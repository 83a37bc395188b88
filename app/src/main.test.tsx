import { act } from 'react';
import type { Root } from 'react-dom/client';
import { waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BOOT_LIMIT_MS } from './boot';

// The entry module mounts the whole application and keeps no handle on it;
// the roots it makes are caught here so each test can unmount what it
// started, before the page's environment is taken down under it.
const roots = vi.hoisted(() => [] as Root[]);
vi.mock('react-dom/client', async (importOriginal) => {
  const original = await importOriginal<typeof import('react-dom/client')>();
  return {
    ...original,
    createRoot: (...args: Parameters<typeof original.createRoot>) => {
      const root = original.createRoot(...args);
      roots.push(root);
      return root;
    },
  };
});

// The backend client's loader, replaced per test: a mock hoisted for the
// whole file holds across the module resets between tests, where one made
// inside a test raced the previous test's late imports.
const clientLoad = vi.hoisted(() => ({ override: null as null | (() => Promise<never>) }));
vi.mock('@/lib/supabase/client', async (importOriginal) => {
  const original = await importOriginal<typeof import('@/lib/supabase/client')>();
  return {
    ...original,
    loadClient: (...args: Parameters<typeof original.loadClient>) =>
      clientLoad.override ? clientLoad.override() : original.loadClient(...args),
  };
});

afterEach(() => {
  clientLoad.override = null;
  vi.useRealTimers();
  for (const root of roots.splice(0)) act(() => root.unmount());
  document.body.innerHTML = '';
  vi.resetModules();
});

describe('entry module', () => {
  it('stops boot with a plain error when the mount element is missing', async () => {
    document.body.innerHTML = '';
    await expect(import('./main')).rejects.toThrowError(
      'Tolvaran Plim: #root is missing from index.html — the shell cannot mount.',
    );
  });

  it('renders into #root', async () => {
    document.body.innerHTML = '<div id="root"></div>';
    await import('./main');
    await waitFor(() => expect(document.getElementById('root')!.childElementCount).toBeGreaterThan(0));
    expect(roots).toHaveLength(1);
    // The demo build signs the owner in and lands on the board; the test ends
    // only once that screen's script has arrived, so no module is still being
    // fetched when the page is taken down.
    await waitFor(() => expect(document.body.textContent).toContain('New project'));
  });

  // The backend's chunk is the start's first wait: a build whose chunk is
  // refused or never arrives ends on the stop page with why, not a blank window.
  const backendChunk = (load: () => Promise<never>) => {
    clientLoad.override = load;
  };
  const facts = () =>
    Object.fromEntries([...document.querySelectorAll('dt')].map((dt) => [dt.textContent ?? '', dt.nextElementSibling?.textContent ?? '']));

  it('shows the stop page with the reason when a step of the start rejects', async () => {
    document.body.innerHTML = '<div id="root"></div>';
    backendChunk(() => Promise.reject(new TypeError('Failed to fetch dynamically imported module: app://host/assets/client.js')));
    await import('./main');
    await waitFor(() => expect(document.body.textContent).toContain('Could not start'));
    expect(facts()).toMatchObject({
      Step: 'loading the backend client',
      Reason: 'Failed to fetch dynamically imported module: app://host/assets/client.js',
    });
  });

  it('shows the stop page once the start has run past its limit', async () => {
    document.body.innerHTML = '<div id="root"></div>';
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    backendChunk(() => new Promise<never>(() => {}));
    await import('./main');
    await vi.advanceTimersByTimeAsync(BOOT_LIMIT_MS - 1);
    expect(document.getElementById('root')!.childElementCount).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    vi.useRealTimers();
    await waitFor(() => expect(document.body.textContent).toContain('Could not start'));
    expect(facts()).toMatchObject({ Step: 'loading the backend client', Reason: 'The start did not finish within 20 seconds: a part of the application never arrived.' });
  });
});
