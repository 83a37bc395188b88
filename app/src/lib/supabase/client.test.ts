import { afterEach, describe, expect, it } from 'vitest';
import { getClient, loadClient, resetClientForTests } from './client';
import type { EnvStatus } from '@/lib/env';

const live: EnvStatus = { mode: 'live', url: 'https://abcdefghijklmnopqrst.supabase.co', anonKey: 'anon', projectRef: 'abcdefghijklmnopqrst' };
const demo: EnvStatus = { mode: 'demo', reason: 'missing_both', missing: [] };
const refused: EnvStatus = { mode: 'refused', code: 'privileged_key', title: 'That is not an anon key', detail: 'x' };
const guard =
  'Tolvaran Plim: refusing to construct a client — That is not an anon key. This is a boot guard (src/lib/env); App should have rendered the refusal screen before anything called getClient().';

afterEach(() => resetClientForTests());

describe('getClient', () => {
  it('refuses to build a client under a refused environment, with the boot-guard sentence', async () => {
    expect(() => getClient(refused)).toThrowError(guard);
    await expect(loadClient(refused)).rejects.toThrowError(guard);
  });

  it('says so when called before boot has loaded the client', () => {
    expect(() => getClient(demo)).toThrowError(/not loaded yet/);
  });

  it('builds one live client and returns it whatever a later call passes', async () => {
    const pending = loadClient(live);
    expect(loadClient(demo)).toBe(pending);
    const first = await pending;
    expect(first.mode).toBe('live');
    expect(first.raw).not.toBeNull();
    expect(first.demo).toBeUndefined();
    expect(getClient(refused)).toBe(first);
    expect(getClient(demo)).toBe(first);
    await expect(loadClient(demo)).resolves.toBe(first);
  });
});
