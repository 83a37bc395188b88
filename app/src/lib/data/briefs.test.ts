import { describe, expect, it, vi } from 'vitest';
import type { BriefRow, TolvaranClient } from '@/lib/supabase';
import { getBriefVersions } from './briefs';

describe('getBriefVersions', () => {
  it('orders versions by number, newest first, never by text', async () => {
    const rows = ['1.9', '1.10', '1.0', '2.0'].map((version) => ({ id: version, version }) as BriefRow);
    const listBriefs = vi.fn(async () => rows);
    const client = { db: { listBriefs } } as unknown as TolvaranClient;
    expect((await getBriefVersions(client, 'p1')).map((b) => b.version)).toEqual(['2.0', '1.10', '1.9', '1.0']);
    expect(listBriefs).toHaveBeenCalledWith('p1');
  });
});
