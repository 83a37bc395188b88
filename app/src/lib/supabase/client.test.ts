import { afterEach, describe, expect, it } from 'vitest';
import { getClient, resetClientForTests } from './client';
import type { EnvStatus } from '@/lib/env';

const live: EnvStatus = { mode: 'live', url: 'https://abcdefghijklmnopqrst.supabase.co', anonKey: 'anon', projectRef: 'abcdefghijklmnopqrst' };
const refused: EnvStatus = { mode: 'refused', code: 'privileged_key', title: 'That is not an anon key', detail: 'x' };

afterEach(() => resetClientForTests());

describe('getClient', () => {
  it('refuses to build a client under a refused environment, with the boot-guard sentence', () => {
    expect(() => getClient(refused)).toThrowError(
      'Tolvaran Plim: refusing to construct a client — That is not an anon key. This is a boot guard (src/lib/env); App should have rendered the refusal screen before anything called getClient().',
    );
  });

  it('builds one live client and returns it whatever a later call passes', () => {
    const first = getClient(live);
    expect(first.mode).toBe('live');
    expect(first.raw).not.toBeNull();
    expect(first.demo).toBeUndefined();
    expect(getClient(refused)).toBe(first);
    expect(getClient({ mode: 'demo', reason: 'missing_both', missing: [] })).toBe(first);
  });
});
