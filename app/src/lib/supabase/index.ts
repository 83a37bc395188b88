export * from './rows';
export * from './types';
export * from './failures';
export type { LiveClientDeps } from './live-client';
