import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import { clientFileStoragePath, deleteClientFile, deleteClientRecord, demoClientFileLink, isDataRefusal } from '@/lib/data';
import { BROWSER_CANCEL_GRACE_MS } from '@/lib/files/picker';
import type { TolvaranClient } from '@/lib/supabase';
import { assertClientFileUploadable, clientFileUrl, mimeFromName, pickClientFiles, uploadClientFile } from './files';

beforeEach(() => resetDemoStore());
afterEach(() => vi.useRealTimers());

const CLIENT = '0b6f7c7e-6d55-4a36-9a43-2d1f1a9f0001';
const pdf = (bytes = 3) => ({ name: 'Contract.PDF', mime: 'application/pdf', bytes, content: new Blob(['abc']) });

/** A live client whose backend is a script: every call is recorded, storage answers as told. */
function liveFake(options: { uploadError?: string; removeError?: string; removed?: string[] } = {}) {
  const calls: string[] = [];
  const table = (name: string) => {
    const chain: Record<string, unknown> = {};
    const answer = (data: unknown) => Object.assign(Promise.resolve({ data, error: null }), chain);
    Object.assign(chain, {
      insert: (row: Record<string, unknown>) => (calls.push(`insert ${name}`), Object.assign(chain, { single: () => answer({ id: 'f1', ...row }) })),
      select: () => chain,
      single: () => answer({}),
      delete: () => (calls.push(`delete ${name}`), Object.assign(chain, { eq: () => answer(null) })),
      eq: () => answer([{ id: 'f1', storage_path: `${CLIENT}/x.pdf` }]),
    });
    return chain;
  };
  const bucket = {
    upload: async (key: string, _body: unknown, opts: { upsert: boolean; contentType: string }) => {
      calls.push(`upload ${opts.upsert ? 'overwrite' : 'new'} ${opts.contentType}`);
      return { data: options.uploadError ? null : { path: key }, error: options.uploadError ? { message: options.uploadError } : null };
    },
    remove: async (keys: string[]) => {
      calls.push(`remove ${keys.length}`);
      if (options.removeError) return { data: null, error: { message: options.removeError } };
      return { data: (options.removed ?? keys).map((name) => ({ name })), error: null };
    },
    createSignedUrl: async (key: string, seconds: number) => {
      calls.push(`sign ${seconds}`);
      return { data: { signedUrl: `https://files.example/${key}?t=${seconds}` }, error: null };
    },
  };
  const demo = createDemoClient();
  const client = {
    mode: 'live',
    auth: demo.auth,
    db: { ...demo.db, listClientFiles: async () => [{ storage_path: `${CLIENT}/a.pdf` }, { storage_path: `${CLIENT}/b.pdf` }] },
    raw: { from: table, storage: { from: () => bucket } },
  } as unknown as TolvaranClient;
  return { client, calls };
}

describe('before an upload', () => {
  it.each<[Partial<ReturnType<typeof pdf>>, string | null]>([
    [{}, null],
    [{ mime: 'image/svg+xml' }, 'MIME_NOT_ALLOWED'],
    [{ mime: '' }, 'MIME_NOT_ALLOWED'],
    [{ bytes: 52428801 }, 'FILE_TOO_LARGE'],
    [{ bytes: 0 }, 'EMPTY_FILE'],
  ])('%j', (over, code) => {
    const run = () => assertClientFileUploadable({ ...pdf(), ...over });
    if (code === null) expect(run).not.toThrow();
    else expect(run).toThrow(expect.objectContaining({ refusal: code }));
  });

  it('reads the type from the extension', () => {
    expect(mimeFromName('SHEET.XLSX')).toBe('application/vnd.openxmlformats-officedocument.spreadsheetml.sheet');
    expect(mimeFromName('notes')).toBe('application/octet-stream');
  });
});

describe('the transfer', () => {
  it('stores the object first, never overwriting, then writes the row; a storage failure writes none', async () => {
    const ok = liveFake();
    const row = await uploadClientFile(ok.client, CLIENT, pdf());
    expect(ok.calls).toEqual(['upload new application/pdf', 'insert client_files']);
    expect(row.storage_path).toMatch(new RegExp(`^${CLIENT}/[0-9a-f-]{36}\\.pdf$`));
    const failing = liveFake({ uploadError: 'The resource already exists' });
    await expect(uploadClientFile(failing.client, CLIENT, pdf())).rejects.toMatchObject({ message: 'The resource already exists' });
    expect(failing.calls).toEqual(['upload new application/pdf']);
  });

  it('signs a link that lives a minute, and keeps a demo link for the page', async () => {
    const live = liveFake();
    expect(await clientFileUrl(live.client, { storage_path: `${CLIENT}/x.pdf` })).toContain('t=60');
    const demo = createDemoClient();
    const row = await uploadClientFile(demo, ID.clientRetainer, pdf());
    expect(await clientFileUrl(demo, row)).toBe(demoClientFileLink(row.storage_path));
    expect(demoClientFileLink(row.storage_path)).not.toBeNull();
  });

  it('keeps the row when the bucket will not delete the object, so the delete can be retried', async () => {
    const failing = liveFake({ removeError: 'Storage is down' });
    await expect(deleteClientFile(failing.client, 'f1')).rejects.toThrow('Storage is down');
    expect(failing.calls).toEqual(['remove 1']);
    const ok = liveFake();
    await deleteClientFile(ok.client, 'f1');
    expect(ok.calls).toEqual(['remove 1', 'delete client_files']);
  });

  it('deletes a client, then its stored objects, and reports the ones left behind', async () => {
    const partial = liveFake({ removed: [`${CLIENT}/a.pdf`] });
    expect(await deleteClientRecord(partial.client, CLIENT)).toEqual({ leftBehind: [`${CLIENT}/b.pdf`] });
    expect(partial.calls).toEqual(['delete clients', 'remove 2']);
    expect(clientFileStoragePath(CLIENT, 'x')).toMatch(/^0b6f/);
  });
});

describe('the browser picker', () => {
  it('counts focus coming back with nothing chosen as a cancel after 400 ms, not before', async () => {
    vi.useFakeTimers();
    const click = vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(() => undefined);
    let settled: unknown = undefined;
    void pickClientFiles().then((outcome) => (settled = outcome));
    window.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(BROWSER_CANCEL_GRACE_MS - 1);
    expect(settled).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toEqual({ ok: false, cancelled: true });
    click.mockRestore();
  });
});

it('refuses a developer before any storage call', async () => {
  const client = createDemoClient();
  client.demo.setActingRole('dev');
  await expect(deleteClientRecord(client, ID.clientRetainer)).rejects.toSatisfy((e) => isDataRefusal(e, 'ROLE'));
  expect(demoState().clients.some((c) => c.id === ID.clientRetainer)).toBe(true);
});
