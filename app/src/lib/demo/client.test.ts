import { afterEach, describe, expect, it } from 'vitest';
import { getClient, resetClientForTests } from '@/lib/supabase/client';
import type { EnvStatus } from '@/lib/env';
import { createDemoClient, demoState } from '.';

const demoEnv: EnvStatus = { mode: 'demo', reason: 'missing_both', missing: [] };
const liveEnv: EnvStatus = {
  mode: 'live',
  url: 'https://abcdefghijklmnopqrst.supabase.co',
  anonKey: 'anon',
  projectRef: 'abcdefghijklmnopqrst',
};

afterEach(() => resetClientForTests());

describe('the demo client behind getClient', () => {
  it('is what a build without backend settings runs on, built once', async () => {
    const client = getClient(demoEnv);
    expect(client.mode).toBe('demo');
    expect(client.raw).toBeNull();
    expect(client.demo?.roles).toContain('partner');
    expect(getClient(liveEnv)).toBe(client);
    const profiles = await client.db.listProfiles();
    expect(profiles.map((profile) => profile.role)).toEqual(['cm', 'owner', 'partner']);
  });

  it('is absent from a live client, so no role switcher can exist against a real backend', () => {
    const live = getClient(liveEnv);
    expect(live.mode).toBe('live');
    expect(live.demo).toBeUndefined();
    expect('demo' in live && live.demo !== undefined).toBe(false);
  });

  it('wraps the one module state in every new client', () => {
    const a = createDemoClient();
    const b = createDemoClient();
    a.demo.setActingRole('qa');
    expect(demoState().actingRole).toBe('qa');
    b.demo.reset();
    expect(demoState().actingRole).toBe('owner');
  });
});
