// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import { caughtRefusal } from '@/test/refusal';
import type { DataRefusalCode } from './errors';
import {
  clientFileStoragePath,
  createClientRecord,
  deleteClientFile,
  deleteClientRecord,
  demoClientFileLink,
  isClientFilePath,
  keepDemoClientFileLink,
  logInteraction,
  markClientContacted,
  recordClientFile,
  splitIntoThirds,
  updateClientRecord,
  type ClientInput,
} from './clients';

const client = createDemoClient();
beforeEach(() => resetDemoStore());

describe('pure helpers', () => {
  it.each([
    [7000, [2333, 2333, 2334]],
    [38000, [12666, 12666, 12668]],
    [0, [0, 0, 0]],
  ])('splitIntoThirds(%i)', (total, parts) => expect(splitIntoThirds(total)).toEqual(parts));

  const CLIENT = '0b6f7c7e-6d55-4a36-9a43-2d1f1a9f0001';
  it.each([
    ['Report.Final.PDF', /\.pdf$/],
    ['.env', /[0-9a-f]$/],
    ['notes.', /[0-9a-f]$/],
    ['weird.p-d_f!', /\.pdf$/],
  ])('keys %s without the user’s name', (name, ending) => {
    const key = clientFileStoragePath(CLIENT, name);
    expect(key).toMatch(ending);
    expect(key.startsWith(`${CLIENT}/`)).toBe(true);
    expect(key).not.toContain('Report');
    expect(isClientFilePath(key, CLIENT)).toBe(true);
  });

  it.each([
    [`${CLIENT}/x.pdf`, undefined, true],
    [`${CLIENT.toUpperCase()}/x.pdf`, undefined, true],
    [`${CLIENT}/a/b.pdf`, undefined, false],
    ['short/x.pdf', undefined, false],
    [`${CLIENT}/x.pdf`, 'dem00000-0000-4000-8000-000000000000', false],
  ])('isClientFilePath(%s, %s)', (key, id, ok) => expect(isClientFilePath(key, id)).toBe(ok));
});

describe('client writes', () => {
  it.each<[string, 'owner' | 'cm' | 'dev', ClientInput, DataRefusalCode, string?]>([
    ['a developer first', 'dev', { business_name: '' }, 'ROLE', "A dev may not add a client — the studio's own records belong to owner / cm."],
    ['a blank business name', 'cm', { business_name: '  ' }, 'FIELD_BLANK', 'A business name cannot be blank.'],
    ['an unknown stage', 'cm', { business_name: 'A', stage: 'won' as never }, 'CLIENT_STAGE_SHAPE', '“won” is not a stage in the funnel.'],
    ['an unknown currency', 'cm', { business_name: 'A', currency: 'JPY' as never }, 'STUDIO_CURRENCY_SHAPE'],
    ['a due day of 3.5', 'cm', { business_name: 'A', retainer_due_day: 3.5 }, 'RETAINER_DUE_DAY_RANGE'],
    ['a due day of 29', 'cm', { business_name: 'A', retainer_due_day: 29 }, 'RETAINER_DUE_DAY_RANGE', 'A retainer due day is a day of the month between 1 and 28, not 29.'],
    ['an estimate typed as text', 'cm', { business_name: 'A', estimated_value: Number('ten') }, 'AMOUNT_NEGATIVE', 'An estimated value has to be a number.'],
    ['a negative retainer', 'cm', { business_name: 'A', monthly_retainer: -1 }, 'AMOUNT_NEGATIVE'],
  ])('refuses %s', async (_name, role, input, code, message) => {
    client.demo.setActingRole(role);
    const r = await caughtRefusal(createClientRecord(client, input));
    expect(r.code).toBe(code);
    if (message) expect(r.message).toBe(message);
  });

  it('creates a lead, sends only the given fields on edit, and audits both', async () => {
    const created = await createClientRecord(client, { business_name: '  Fig & Vine ' });
    expect(created).toMatchObject({ business_name: 'Fig & Vine', stage: 'lead', currency: 'ILS' });
    const edited = await updateClientRecord(client, created.id, { contact_name: 'Noa', notes: null });
    expect(edited).toMatchObject({ contact_name: 'Noa', business_name: 'Fig & Vine' });
    const audit = demoState().auditLog.filter((a) => a.row_pk === created.id);
    expect(audit.map((a) => a.action)).toEqual(['insert', 'update']);
    expect(Object.keys(audit[1]!.diff)).toEqual(['contact_name']);
  });

  it('marks a client contacted with one interaction at the same instant', async () => {
    const updated = await markClientContacted(client, ID.clientDelivery);
    const entry = demoState().clientInteractions.at(-1)!;
    expect(entry).toMatchObject({ kind: 'message', summary: 'Reached out.', client_id: ID.clientDelivery });
    expect(updated.last_contacted_at).toBe(entry.occurred_at);
    expect((await caughtRefusal(logInteraction(client, ID.clientDelivery, { kind: 'fax' as never, summary: 'x' }))).code).toBe(
      'INTERACTION_KIND_SHAPE',
    );
  });
});

describe('client files', () => {
  it.each<[string, Record<string, unknown>, DataRefusalCode]>([
    ['a blank filename', { filename: ' ' }, 'FIELD_BLANK'],
    ['another client’s key', { storage_path: `${ID.clientDelivery}/x.pdf` }, 'FILE_PATH_SHAPE'],
    ['an SVG', { mime: 'image/svg+xml' }, 'MIME_NOT_ALLOWED'],
    ['51 MB', { bytes: 52428801 }, 'FILE_TOO_LARGE'],
  ])('refuses %s', async (_name, over, code) => {
    const input = { filename: 'a.pdf', storage_path: `${ID.clientRetainer}/x.pdf`, mime: 'application/pdf', bytes: 10, ...over };
    expect((await caughtRefusal(recordClientFile(client, ID.clientRetainer, input as never))).code).toBe(code);
  });

  it('deletes a file’s row and its kept object together', async () => {
    const key = clientFileStoragePath(ID.clientRetainer, 'a.pdf');
    keepDemoClientFileLink(key, 'demo-client-file:a.pdf');
    const file = await recordClientFile(client, ID.clientRetainer, { filename: ' a.pdf ', storage_path: key });
    expect(file.filename).toBe('a.pdf');
    client.demo.setActingRole('cm');
    expect((await caughtRefusal(deleteClientFile(client, file.id))).code).toBe('ROLE');
    client.demo.setActingRole('owner');
    await deleteClientFile(client, file.id);
    expect(demoState().clientFiles).toHaveLength(0);
    expect(demoClientFileLink(key)).toBeNull();
  });

  it('deletes a client with its ledger, orders, timeline and files, unlinking its builds', async () => {
    const key = clientFileStoragePath(ID.clientRetainer, 'a.pdf');
    keepDemoClientFileLink(key, 'demo-client-file:a.pdf');
    await recordClientFile(client, ID.clientRetainer, { filename: 'a.pdf', storage_path: key });
    expect(await deleteClientRecord(client, ID.clientRetainer)).toEqual({ leftBehind: [] });
    const s = demoState();
    expect(s.clients.some((c) => c.id === ID.clientRetainer)).toBe(false);
    expect(s.payments.some((p) => p.client_id === ID.clientRetainer)).toBe(false);
    expect(s.changeOrders.some((o) => o.client_id === ID.clientRetainer)).toBe(false);
    expect(s.clientFiles).toHaveLength(0);
    expect(s.projects.some((p) => p.client_id === ID.clientRetainer)).toBe(false);
    expect(demoClientFileLink(key)).toBeNull();
  });
});
