import type { DemoTolvaranClient } from '@/lib/supabase';
import { createDemoAuthSurface, createDemoSurface } from './auth';
import { createDemoDataSurface } from './readers';
import { resetState } from './state';

/** A new wrapper over the one module state; `getClient` calls it once and keeps the result. */
export function createDemoClient(): DemoTolvaranClient {
  return {
    mode: 'demo',
    auth: createDemoAuthSurface(),
    db: createDemoDataSurface(),
    demo: createDemoSurface(),
    raw: null,
  };
}

/** Puts the seed back; test runs reseed between cases through this. */
export function resetDemoStore(): void {
  resetState();
}
