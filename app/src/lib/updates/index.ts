export * from './status';
export { UPDATE_FEED_PATH, UPDATE_FEED_URL, feedHost } from './feed';
export { checkForUpdate, installUpdate, restartApp, updatesSupported } from './updater';
export type { DownloadEventLike, PendingUpdate } from './updater';
export { UpdatesProvider, useUpdates } from './UpdatesProvider';
export type { UpdaterAdapter, UpdatesApi, UpdatesProviderProps } from './UpdatesProvider';
