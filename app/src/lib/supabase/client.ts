// The factory of the application's one backend client.
import { createClient, type SupportedStorage } from '@supabase/supabase-js';
import { ENV, type EnvStatus, type LiveEnv } from '@/lib/env';
import { createDemoClient } from './demo-seam';
import { createLiveAuth, recoveryClientFor } from './live-auth';
import { createLiveDataSurface } from './live-db';
import type { LiveTolvaranClient, TolvaranClient } from './types';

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

let client: TolvaranClient | null = null;

/**
 * The application's one client, built on the first call and returned
 * unchanged for the life of the page, whatever a later call passes.
 */
export function getClient(status: EnvStatus = ENV): TolvaranClient {
  if (client) return client;
  if (status.mode === 'refused') {
    throw new Error(
      `Tolvaran Plim: refusing to construct a client — ${status.title}. This is a boot guard (src/lib/env); App should have rendered the refusal screen before anything called getClient().`,
    );
  }
  client = status.mode === 'live' ? createLiveClient(status) : createDemoClient();
  return client;
}

/** Forgets the built client; for tests only. */
export function resetClientForTests(): void {
  client = null;
}
