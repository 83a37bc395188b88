export * from './rows';
export * from './types';
export * from './failures';
export { getClient, createLiveClient, type LiveClientDeps } from './client';
export { ReadFailure, auditKeysetFilter } from './live-db';
