// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { describeBytes, resolveMime, extensionOf, typeTag } from '@/lib/brief';
import { DEMO_IDS as ID, createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import { assertUploadable, attachFile, demoAssetBytes, listAssets, recordAsset, removeAsset } from './briefAssets';
import { createDraft } from './briefs';
import { DataRefusal } from './errors';

const client = createDemoClient();
let briefId = '';

beforeEach(async () => {
  resetDemoStore();
  const s = demoState();
  s.projects.push({ ...s.projects[0], id: 'p-assets', slug: 'p-assets', status: 'active' });
  briefId = (await createDraft(client, { projectId: 'p-assets' })).id;
});

function refusalOf(fn: () => unknown): string {
  try {
    fn();
  } catch (err) {
    if (err instanceof DataRefusal) return `${err.refusal}: ${err.message}`;
    throw err;
  }
  return 'accepted';
}

describe('file words', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [24512, '23.9 KB'],
    [1024 * 150, '150 KB'],
    [52_428_800, '50 MB'],
    [52_428_801, '50 MB'],
    [-1, '—'],
    [Number.NaN, '—'],
  ])('describeBytes(%d) is %s', (bytes, text) => {
    expect(describeBytes(bytes)).toBe(text);
  });

  it('resolves types by the platform, then the extension', () => {
    expect(resolveMime('brand.woff2', '')).toBe('font/woff2');
    expect(resolveMime('clip.mov', 'video/quicktime')).toBe('video/quicktime');
    expect(resolveMime('.png', '')).toBe('');
    expect(extensionOf('.png')).toBe('');
    expect(typeTag('image/jpeg', 'x.jpeg')).toBe('JPG');
  });

  it('assertUploadable refuses by type, then size, then emptiness', () => {
    expect(refusalOf(() => assertUploadable({ name: 'clip.mov', mime: 'video/quicktime', bytes: 10 }))).toMatch(
      /^MIME_NOT_ALLOWED: video\/quicktime is not an accepted brief asset\. The bucket accepts: image\/svg\+xml, /,
    );
    expect(refusalOf(() => assertUploadable({ name: 'x', mime: '', bytes: 10 }))).toMatch(/^MIME_NOT_ALLOWED: That file is not/);
    expect(refusalOf(() => assertUploadable({ name: 'big.png', mime: 'image/png', bytes: 52_428_801 }))).toBe(
      'FILE_TOO_LARGE: big.png is 52428801 bytes; the brief-assets bucket stops at 52428800 (50 MB).',
    );
    expect(refusalOf(() => assertUploadable({ name: 'empty.png', mime: 'image/png', bytes: 0 }))).toBe(
      'EMPTY_FILE: empty.png is empty, so there is nothing to attach.',
    );
  });
});

describe('declarations and files', () => {
  it('changing a declaration edits the one row; an attached file sits beside it', async () => {
    const toCome = await recordAsset(client, briefId, 'assets.logo', { status: 'to_come', dueDate: '2026-09-01', ownerName: ' Dana ' });
    expect(toCome).toMatchObject({ status: 'to_come', owner_name: 'Dana', cm_initials: null });
    const without = await recordAsset(client, briefId, 'assets.logo', { status: 'build_without', cmInitials: 'MO' });
    expect(without).toMatchObject({ id: toCome.id, status: 'build_without', due_date: null, owner_name: null, cm_initials: 'MO' });

    const file = new Blob([new Uint8Array([1, 2, 3])], { type: 'image/png' });
    const stored = await attachFile(client, briefId, 'assets.logo', { name: 'Logo.png', mime: 'image/png', bytes: 3, content: file });
    expect(stored.storage_path).toMatch(new RegExp(`^p-assets/${briefId}/[0-9a-f-]+\\.png$`));
    expect((await listAssets(client, briefId)).map((a) => a.status)).toEqual(['build_without', 'attached']);
    expect(Array.from((await demoAssetBytes(stored.storage_path as string)) ?? [])).toEqual([1, 2, 3]);

    await removeAsset(client, stored.id);
    expect((await listAssets(client, briefId)).map((a) => a.status)).toEqual(['build_without']);
    expect(demoState().assetObjects).toEqual([]);
  });

  it('refuses a bad shape and any write on a signed brief', async () => {
    await expect(recordAsset(client, briefId, 'assets.logo', { status: 'to_come', dueDate: '2026-09-01', ownerName: ' ' })).rejects.toMatchObject({
      refusal: 'ASSET_SHAPE',
    });
    await expect(recordAsset(client, ID.briefPlanning, 'assets.logo', { status: 'build_without', cmInitials: 'MO' })).rejects.toMatchObject({
      refusal: 'NOT_A_DRAFT',
      message: 'Brief v1.0 is signed, so its assets are frozen.',
      hint: 'Amend the brief — the new version is a draft, and its asset folder is writable.',
    });
    await expect(attachFile(client, ID.briefPlanning, 'assets.logo', { name: 'a.png', mime: 'image/png', bytes: 3 })).rejects.toMatchObject({
      refusal: 'NOT_A_DRAFT',
    });
    expect(demoState().assetObjects).toEqual([]);
  });

  it('names a signed version stored with leading zeros as the screens print it', async () => {
    const s = demoState();
    s.briefs = s.briefs.map((b) => (b.id === ID.briefPlanning ? { ...b, version: '01.00' } : b));
    await expect(recordAsset(client, ID.briefPlanning, 'assets.logo', { status: 'build_without', cmInitials: 'MO' })).rejects.toMatchObject({
      message: 'Brief v1.0 is signed, so its assets are frozen.',
    });
  });
});
