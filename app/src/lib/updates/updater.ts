// The only code that touches the shell's updater and process services.
// Download and install are always two calls: nothing installs on its own.
import { appProcess, isDesktopShell, updater, type UpdaterDownloadEvent } from '@/lib/shell';
import type { UpdateRelease } from './status';

/** A found update, kept from the check until the restart or until abandoned. */
export interface PendingUpdate {
  readonly release: UpdateRelease;
  /** Resolves once the package is downloaded and its signature verified. */
  download(onProgress: (downloaded: number, total: number | null) => void): Promise<void>;
  install(): Promise<void>;
  /** Frees the native bytes; the handle is unusable afterwards. */
  close(): Promise<void>;
}

export type DownloadEventLike = UpdaterDownloadEvent;

export function updatesSupported(): boolean {
  return isDesktopShell();
}

/** Null when this build is the newest; every failure rejects as it came. */
export async function checkForUpdate(): Promise<PendingUpdate | null> {
  const offer = await updater.check();
  if (offer === null) return null;
  const { handle } = offer;
  return {
    release: { version: offer.version.replace(/^v/, ''), notes: offer.notes ?? null, date: offer.date ?? null },
    download: (onProgress) => downloadUpdate(handle, onProgress),
    install: () => updater.install(handle),
    close: () => updater.close(handle),
  };
}

function downloadUpdate(handle: number, onProgress: (downloaded: number, total: number | null) => void): Promise<void> {
  let downloaded = 0;
  let total: number | null = null;
  return updater.download(handle, (event) => {
    if (event.event === 'Started') {
      const length = event.data.contentLength;
      total = typeof length === 'number' ? length : null;
      downloaded = 0;
    } else if (event.event === 'Progress') {
      downloaded += event.data.chunkLength;
    }
    onProgress(downloaded, total);
  });
}

export function installUpdate(update: PendingUpdate): Promise<void> {
  return update.install();
}

/** Relaunches the application; only ever after a user's press. */
export function restartApp(): Promise<void> {
  return appProcess.relaunch();
}
