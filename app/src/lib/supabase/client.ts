// The application's one backend client. The module behind it (the hosted
// backend's client or the demo store) is the biggest part of the front end,
// so it loads as its own chunk once at boot, and only the one this build
// runs on; `getClient()` stays synchronous after that.
import { ENV, type EnvStatus, type RefusedEnv } from '@/lib/env';
import type { TolvaranClient } from './types';

let client: TolvaranClient | null = null;
let loading: Promise<TolvaranClient> | null = null;

function refusal(status: RefusedEnv): Error {
  return new Error(
    `Tolvaran Plim: refusing to construct a client — ${status.title}. This is a boot guard (src/lib/env); App should have rendered the refusal screen before anything called getClient().`,
  );
}

/**
 * Loads the backend this build runs on and builds the one client; boot
 * awaits it before the first render. Every call answers the same promise; a
 * failed load is forgotten, so a later call tries again.
 */
export function loadClient(status: EnvStatus = ENV): Promise<TolvaranClient> {
  if (loading) return loading;
  if (status.mode === 'refused') return Promise.reject(refusal(status));
  const built =
    status.mode === 'live'
      ? import('./live-client').then((m) => m.createLiveClient(status))
      : import('@/lib/demo/client').then((m) => m.createDemoClient());
  const pending = built.then(
    (made) => (client = made),
    (error: unknown) => {
      if (loading === pending) loading = null;
      throw error;
    },
  );
  loading = pending;
  return pending;
}

/**
 * The application's one client, returned unchanged for the life of the page
 * whatever a later call passes.
 */
export function getClient(status: EnvStatus = ENV): TolvaranClient {
  if (client) return client;
  if (status.mode === 'refused') throw refusal(status);
  throw new Error('Tolvaran Plim: the backend client is not loaded yet — boot awaits loadClient() before anything renders.');
}

/** Forgets the built client; for tests only. */
export function resetClientForTests(): void {
  client = null;
  loading = null;
}
