export * from './rows';
export * from './types';
export * from './failures';
export { getClient, loadClient } from './client';
export type { LiveClientDeps } from './live-client';
