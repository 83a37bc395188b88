import { afterEach, describe, expect, it, vi } from 'vitest';
import { getClient, loadClient, resetClientForTests } from '@/lib/supabase/client';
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
    const client = await loadClient(demoEnv);
    expect(client.mode).toBe('demo');
    expect(client.raw).toBeNull();
    expect(client.demo?.roles).toContain('partner');
    expect(getClient(liveEnv)).toBe(client);
    const profiles = await client.db.listProfiles();
    expect(profiles.map((profile) => profile.role)).toEqual(['cm', 'owner', 'partner']);
  });

  it('is absent from a live client, so no role switcher can exist against a real backend', async () => {
    const live = await loadClient(liveEnv);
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

describe('reset', () => {
  it('revokes the object URLs of stored asset files and hands out a new state', () => {
    const revoke = vi.fn();
    vi.stubGlobal('URL', Object.assign(function () {}, { revokeObjectURL: revoke }));
    try {
      const before = demoState();
      before.assetObjects.push(
        { path: 'p/b/1.png', filename: 'logo.png', mime: 'image/png', bytes: 10, url: 'blob:app://host/1' },
        { path: 'p/b/2.svg', filename: 'mark.svg', mime: 'image/svg+xml', bytes: 10, url: 'demo-asset:mark.svg' },
      );
      createDemoClient().demo.reset();
      expect(revoke).toHaveBeenCalledTimes(1);
      expect(revoke).toHaveBeenCalledWith('blob:app://host/1');
      expect(demoState()).not.toBe(before);
      expect(demoState().assetObjects).toEqual([]);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
