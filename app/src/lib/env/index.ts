import { evaluateEnv, type DemoEnv, type EnvStatus, type LiveEnv } from './evaluate';

export * from './evaluate';
export { APP_VERSION } from '../version';

/** This build's environment, evaluated once as the module loads. Every consumer reads this one value. */
export const ENV: EnvStatus = evaluateEnv({
  url: import.meta.env.BUILD_SUPABASE_URL,
  anonKey: import.meta.env.BUILD_SUPABASE_ANON_KEY,
});

export function isDemoMode(status: EnvStatus = ENV): status is DemoEnv {
  return status.mode === 'demo';
}

export function isLiveMode(status: EnvStatus = ENV): status is LiveEnv {
  return status.mode === 'live';
}
