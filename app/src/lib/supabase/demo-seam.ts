// Where a demo build gets its backend. The in-memory demo store plugs in
// here by exporting its factory in place of this refusal.
import type { TolvaranClient } from './types';

export function createDemoClient(): TolvaranClient {
  throw new Error(
    'Tolvaran Plim: this build has no backend settings and no demo store to run on. Set BUILD_SUPABASE_URL and BUILD_SUPABASE_ANON_KEY in app/.env.local.',
  );
}
