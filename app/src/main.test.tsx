import { afterEach, describe, expect, it, vi } from 'vitest';

afterEach(() => {
  document.body.innerHTML = '';
  vi.resetModules();
});

describe('entry module', { timeout: 30_000 }, () => {
  it('stops boot with a plain error when the mount element is missing', async () => {
    document.body.innerHTML = '';
    await expect(import('./main')).rejects.toThrowError(
      'Tolvaran Plim: #root is missing from index.html — the shell cannot mount.',
    );
  });

  it('renders into #root', async () => {
    document.body.innerHTML = '<div id="root"></div>';
    await import('./main');
    await vi.waitFor(() => expect(document.getElementById('root')!.childElementCount).toBeGreaterThan(0));
  });
});
