// The hosted backend's client: loaded only by a build with backend settings.
import { createClient, type SupportedStorage } from '@supabase/supabase-js';
import type { LiveEnv } from '@/lib/env';
import { createLiveAuth, recoveryClientFor } from './live-auth';
import { createLiveDataSurface } from './live-db';
import type { LiveTolvaranClient } from './types';

export interface LiveClientDeps {
  /** Where the main session persists; browser-local storage by default. */
  readonly storage?: SupportedStorage;
  /** The transport; the platform's fetch by default. */
  readonly fetch?: typeof fetch;
}

/** Builds the live client: the main hosted-backend client, its auth surface and its read surface. */
export function createLiveClient(env: LiveEnv, deps: LiveClientDeps = {}): LiveTolvaranClient {
  const raw = createClient(env.url, env.anonKey, {
    auth: {
      persistSession: true,
      autoRefreshToken: true,
      // A desktop shell has no redirect to read a session from.
      detectSessionInUrl: false,
      flowType: 'pkce',
      ...(deps.storage ? { storage: deps.storage } : {}),
    },
    ...(deps.fetch ? { global: { fetch: deps.fetch } } : {}),
  });
  return {
    mode: 'live',
    auth: createLiveAuth(raw, { createRecoveryClient: () => recoveryClientFor(env.url, env.anonKey, deps.fetch) }),
    db: createLiveDataSurface(raw),
    raw,
  };
}
