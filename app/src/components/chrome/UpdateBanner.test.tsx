import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import {
  UPDATE_RESTART_LABEL,
  UpdatesProvider,
  useUpdates,
  type PendingUpdate,
  type UpdaterAdapter,
  type UpdatesApi,
} from '@/lib/updates';
import { UpdateBannerConnected } from './UpdateBanner';

// A staged update whose install runs until the test lets it finish.
function stagedUpdate() {
  let finish!: () => void;
  const installing = new Promise<void>((resolve) => (finish = resolve));
  const update: PendingUpdate = {
    release: { version: '0.9.0', notes: null, date: null },
    download: async (onProgress) => onProgress(10, 10),
    install: () => installing,
    close: async () => {},
  };
  const adapter: UpdaterAdapter = {
    updatesSupported: () => true,
    hasFeed: () => true,
    checkForUpdate: async () => update,
    installUpdate: vi.fn((u: PendingUpdate) => u.install()),
    restartApp: vi.fn(async () => {}),
  };
  return { adapter, finish };
}

describe('UpdateBannerConnected', () => {
  it('installs once for a double click on Restart, the button disabled while it runs', async () => {
    const { adapter, finish } = stagedUpdate();
    const seen: { api?: UpdatesApi } = {};
    function Probe() {
      seen.api = useUpdates();
      return null;
    }
    render(
      <UpdatesProvider adapter={adapter} autoCheck={false}>
        <UpdateBannerConnected />
        <Probe />
      </UpdatesProvider>,
    );
    await act(() => seen.api!.check());
    const button = screen.getByRole('button', { name: UPDATE_RESTART_LABEL });
    expect(button).toHaveProperty('disabled', false);

    await userEvent.dblClick(button);
    expect(adapter.installUpdate).toHaveBeenCalledTimes(1);
    expect(button).toHaveProperty('disabled', true);
    expect(button.getAttribute('aria-busy')).toBe('true');

    await act(async () => finish());
    expect(adapter.installUpdate).toHaveBeenCalledTimes(1);
    expect(adapter.restartApp).toHaveBeenCalledTimes(1);
  });
});
