import { act } from 'react';
import type { Root } from 'react-dom/client';
import { waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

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

afterEach(() => {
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
});
