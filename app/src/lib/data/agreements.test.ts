// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import { bytesToBase64 } from '@/lib/bytes';
import { houseDateTime } from '@/lib/format';
import type { TolvaranClient } from '@/lib/supabase';
import {
  agreementVersionCollision,
  byteaHex,
  bytesFromBytea,
  createAgreementDraft,
  createContract,
  declineAgreement,
  describeBytes,
  listAgreementAttestations,
  listAgreements,
  listAgreementsForCounterparty,
  listContracts,
  listStudioSignedIds,
  pngDataUrlFromBytea,
  putAgreementDocument,
  putStudioSignature,
  readAgreementDocument,
  readAgreementDocumentBytes,
  readSignatureImage,
  readStudioSignature,
  readStudioSignatureImage,
  requireTtlDays,
  rotateAgreementToken,
  sendAgreement,
  setAgreementContact,
  setAgreementLanguage,
  supersedeAgreement,
  voidAgreement,
  type AgreementDocumentInput,
  type AgreementStatus,
} from './agreements';
import { isDataRefusal } from './errors';

const client = createDemoClient();

beforeEach(() => resetDemoStore());

describe('demo agreement reads', () => {
  it('lists a project agreements newest version first, each with its events oldest first and its signature', async () => {
    const s = demoState();
    const signed = s.agreements.find((a) => a.id === ID.agreementRelease)!;
    s.agreements.push({ ...signed, id: 'v2', version: 2, status: 'draft', supersedes_id: signed.id });
    s.agreementEvents.push(
      { id: 'late', agreement_id: 'v2', kind: 'created', at: '2026-09-02T00:00:00.000Z', actor_id: null, ip: null, user_agent: null, detail: {} },
      { id: 'early', agreement_id: 'v2', kind: 'created', at: '2026-09-01T00:00:00.000Z', actor_id: null, ip: null, user_agent: null, detail: {} },
    );
    const bundles = await listAgreements(client, ID.projectRelease);
    expect(bundles.map((b) => b.agreement.version)).toEqual([2, 1]);
    expect(bundles[0]!.events.map((e) => e.id)).toEqual(['early', 'late']);
    expect(bundles[0]!.signature).toBeNull();
    expect(bundles[1]!.signature?.id).toBe(ID.signatureRelease);
    expect(await listAgreements(client, ID.projectRelease, 'partner')).toEqual([]);
  });

  it('orders attestations newest first, then by id, and shows a partner none', async () => {
    const row = (id: string, at: string) => ({ id, project_id: ID.projectPlanning, attested_by: null, note: id, scan_path: null, created_at: at });
    demoState().agreementAttestations.push(row('a', '2026-08-01T00:00:00.000Z'), row('b', '2026-08-02T00:00:00.000Z'), row('c', '2026-08-02T00:00:00.000Z'));
    expect((await listAgreementAttestations(client, ID.projectPlanning)).map((r) => r.id)).toEqual(['c', 'b', 'a']);
    client.demo.setActingRole('partner');
    expect(await listAgreementAttestations(client, ID.projectPlanning)).toEqual([]);
    expect(await listAgreements(client, ID.projectRelease)).toEqual([]);
  });
});

// ---- Writes and moves ----------------------------------------------------------

const PNG_HEAD = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const pngBase64 = (size: number) => {
  const bytes = new Uint8Array(size);
  bytes.set(PNG_HEAD);
  return bytesToBase64(bytes);
};
const PNG = pngBase64(64);
const SHA = 'a'.repeat(64);
const pdf = (size: number, overrides: Partial<AgreementDocumentInput> = {}): AgreementDocumentInput => ({
  filename: 'contract.pdf',
  byteSize: size,
  sha256: SHA,
  bytes: new Uint8Array(size),
  ...overrides,
});

async function refusalOf(promise: Promise<unknown>): Promise<string> {
  const thrown = await promise.then(
    () => null,
    (error: unknown) => error,
  );
  if (thrown === null) return 'resolved';
  if (isDataRefusal(thrown)) return `${thrown.refusal}: ${thrown.message}`;
  return (thrown as Error).message;
}

const project = (id: string) => demoState().projects.find((p) => p.id === id)!;
const agreement = (id: string) => demoState().agreements.find((a) => a.id === id)!;
const eventsOf = (id: string) => demoState().agreementEvents.filter((e) => e.agreement_id === id).map((e) => e.kind);

describe('demo draft creation', () => {
  it('inserts version 1 from the project, with a minted 43-character token and a created event', async () => {
    const p = { ...project(ID.projectReview), client_setup_price: 9000, currency: 'USD', client_id: ID.clientRetainer };
    const row = await createAgreementDraft(client, p, { clientContact: '  ada@client.example ' });
    expect(row).toMatchObject({
      version: 1,
      status: 'draft',
      project_id: p.id,
      subject_kind: 'client',
      counterparty_client_id: ID.clientRetainer,
      client_contact: 'ada@client.example',
      client_name: p.client_name,
      project_name: p.name,
      setup_price: 9000,
      currency: 'USD',
      language: 'he',
      scope_summary: '',
      terms_text: '',
      terms_version: 'mou-1.0',
    });
    expect(row.token).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(eventsOf(row.id)).toEqual(['created']);
  });

  it.each([
    ['a cm-less role', () => client.demo.setActingRole('dev'), ID.projectReview, 'AGR_ROLE: a dev may not move a client agreement — that belongs to the owner or the Client Manager.'],
    ['a live agreement', () => undefined, ID.projectPlanning, 'AGREEMENT_LIVE_EXISTS: This project already has a live agreement (v1, sent). Void or supersede it first.'],
  ])('refuses %s', async (_, arrange, projectId, expected) => {
    arrange();
    expect(await refusalOf(createAgreementDraft(client, project(projectId), { clientContact: 'x@y.z' }))).toBe(expected);
  });

  it.each([
    ['a blank contact', {}, ' ', 'AGREEMENT_FIELD_BLANK: An agreement names a client and the contact the one-time code goes to — neither can be blank.'],
    ['a lower-case currency', { currency: 'usd' }, 'c', 'CURRENCY_SHAPE: “usd” is not an ISO 4217 currency code. Three letters — ILS, USD, EUR.'],
    ['a negative setup price', { client_setup_price: -1 }, 'c', 'PRICE_NEGATIVE: A setup price copied from the project has to be a non-negative number.'],
    ['a monthly price that is not a number', { client_monthly_price: Number.NaN }, 'c', 'PRICE_NEGATIVE: A monthly price copied from the project has to be a non-negative number.'],
    ['an unknown project', { id: 'nope' }, 'c', 'NOT_FOUND: No project with id nope.'],
  ])('refuses %s', async (_, patch, contact, expected) => {
    const p = { ...project(ID.projectReview), ...patch };
    expect(await refusalOf(createAgreementDraft(client, p, { clientContact: contact }))).toBe(expected);
  });

  it('supersedes a declined top with the decline reason and resets the draft to the project as it is now', async () => {
    const top = agreement(ID.agreementPlanning);
    demoState().agreements = demoState().agreements.map((a) => (a.id === top.id ? { ...a, status: 'declined', declined_at: '2026-08-20T00:00:00.000Z' } : a));
    demoState().projects = demoState().projects.map((p) => (p.id === top.project_id ? { ...p, name: 'Renamed', client_setup_price: 30000, deadline: '2027-01-01' } : p));
    const row = await createAgreementDraft(client, project(top.project_id!), { clientContact: '050-1234567', language: 'en' });
    expect(row).toMatchObject({ version: 2, supersedes_id: top.id, status: 'draft', project_name: 'Renamed', setup_price: 30000, deadline: '2027-01-01', client_contact: '050-1234567', language: 'en' });
    const voided = demoState().agreementEvents.filter((e) => e.agreement_id === top.id && e.kind === 'voided');
    expect(voided.map((e) => e.detail)).toEqual([{ reason: 'superseded', note: 'replaced after decline' }]);
  });

  it('supersedes a void top without a reason and leaves its void record untouched', async () => {
    const top = agreement(ID.agreementPlanning);
    demoState().agreements = demoState().agreements.map((a) => (a.id === top.id ? { ...a, status: 'void', voided_at: '2026-08-20T00:00:00.000Z' } : a));
    const before = eventsOf(top.id);
    const row = await createAgreementDraft(client, project(top.project_id!), { clientContact: 'c@d.ef' });
    expect(row.version).toBe(2);
    expect(agreement(top.id).voided_at).toBe('2026-08-20T00:00:00.000Z');
    expect(eventsOf(top.id)).toEqual(before);
  });
});

describe('demo contracts', () => {
  it('creates a version-1 draft with no project and no prices, listed newest first', async () => {
    const row = await createContract(client, {
      subjectKind: 'partner',
      title: ' Referral Partner Agreement ',
      counterpartyName: ' Noa ',
      counterpartyContact: ' noa@mail.example ',
      counterpartyProfileId: ID.partnerProfile,
    });
    expect(row).toMatchObject({ project_id: null, version: 1, status: 'draft', project_name: 'Referral Partner Agreement', client_name: 'Noa', client_contact: 'noa@mail.example', counterparty_profile_id: ID.partnerProfile, counterparty_client_id: null, currency: null, setup_price: null, monthly_price: null, deadline: null });
    const all = await listContracts(client);
    expect(all[0]!.agreement.id).toBe(row.id);
    expect(all.map((b) => b.agreement.created_at)).toEqual([...all.map((b) => b.agreement.created_at)].sort().reverse());
    expect((await listContracts(client, 'employment')).map((b) => b.agreement.id)).toEqual([ID.agreementNewContractor]);
    expect((await listAgreementsForCounterparty(client, ID.partnerProfile)).map((b) => b.agreement.id)).toEqual([row.id, ID.agreementPartner]);
  });

  it.each([
    [{ title: ' ' }, 'AGREEMENT_FIELD_BLANK: A contract needs a title and the name of the party it is with — neither can be blank.'],
    [{ counterpartyName: '' }, 'AGREEMENT_FIELD_BLANK: A contract needs a title and the name of the party it is with — neither can be blank.'],
    [{ counterpartyContact: ' ' }, 'AGREEMENT_FIELD_BLANK: A contract needs somewhere to send the one-time signing code.'],
  ])('refuses %o', async (patch, expected) => {
    const input = { subjectKind: 'internal' as const, title: 'T', counterpartyName: 'N', counterpartyContact: 'c', ...patch };
    expect(await refusalOf(createContract(client, input))).toBe(expected);
  });
});

describe('demo document and studio signature', () => {
  it.each([
    ['a blank filename', pdf(10, { filename: '  ' }), 'AGREEMENT_FIELD_BLANK'],
    ['a 256-character filename', pdf(10, { filename: `${'a'.repeat(252)}.pdf` }), 'AGREEMENT_FIELD_BLANK'],
    ['a filename with a newline', pdf(10, { filename: 'a\nb.pdf' }), 'AGREEMENT_FIELD_BLANK'],
    ['a filename with a slash', pdf(10, { filename: 'a/b.pdf' }), 'AGREEMENT_FIELD_BLANK'],
    ['no bytes', pdf(0), 'EMPTY_FILE: That file is empty — there is no contract in it.'],
    ['an oversized report before a count mismatch', pdf(10, { byteSize: 10_485_761 }), 'AGREEMENT_DOCUMENT_TOO_LARGE: That PDF is 10.0 MB, over the 10.0 MB limit for an attached contract.'],
    ['a count mismatch', pdf(10, { byteSize: 2048 }), 'AGREEMENT_DOCUMENT_SHA_SHAPE: The picker reported 2 KB but handed over 10 bytes. Nothing was attached — a record that misdescribes its own file is worse than none.'],
    ['an upper-case hash', pdf(10, { sha256: 'A'.repeat(64) }), 'AGREEMENT_DOCUMENT_SHA_SHAPE: The document hash is not 64 lowercase hex characters, so it is not a SHA-256 of anything this app can verify later.'],
    ['an unknown agreement', pdf(10), 'AGR_NOT_FOUND: no agreement with id missing.'],
  ])('refuses a document with %s', async (_, input, expected) => {
    const id = expected.startsWith('AGR_NOT_FOUND') ? 'missing' : ID.agreementNewContractor;
    expect(await refusalOf(putAgreementDocument(client, id, input))).toMatch(new RegExp(`^${expected.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`));
  });

  it('attaches a document to a draft, replaces it, and refuses once sent', async () => {
    const first = await putAgreementDocument(client, ID.agreementNewContractor, pdf(5));
    const second = await putAgreementDocument(client, ID.agreementNewContractor, pdf(7, { filename: 'v2.pdf' }));
    expect(first).toMatchObject({ filename: 'contract.pdf', byte_size: 5, mime: 'application/pdf', uploaded_by: ID.ownerProfile });
    expect(second).not.toHaveProperty('base64');
    expect(await readAgreementDocument(client, ID.agreementNewContractor)).toEqual(second);
    expect(await readAgreementDocumentBytes(client, ID.agreementNewContractor)).toEqual(new Uint8Array(7));
    expect(await refusalOf(putAgreementDocument(client, ID.agreementPlanning, pdf(5)))).toBe(
      'AGR_DOCUMENT_FROZEN: agreement v1 is sent — the document a client was sent is not replaced. Supersede it to issue a different contract.',
    );
  });

  it.each([
    ['a cm', 'cm', 'Ann', PNG, "AGR_STUDIO_ROLE: signing on behalf of the studio is the owner's, and you are a cm."],
    ['a blank name', 'owner', '  ', PNG, 'AGREEMENT_FIELD_BLANK: A signature carries the name of the person who signed — not blank, and not longer than 200 characters.'],
    ['a 201-character name', 'owner', 'n'.repeat(201), PNG, 'AGREEMENT_FIELD_BLANK: A signature carries the name of the person who signed — not blank, and not longer than 200 characters.'],
    ['nothing drawn', 'owner', 'Ann', 'data:image/png;base64, ', 'EMPTY_FILE: Nothing was drawn in the signature box, so there is no signature to record.'],
    ['unreadable base64', 'owner', 'Ann', '***', 'MIME_NOT_ALLOWED: That signature did not arrive as a readable PNG, so nothing was recorded.'],
    ['a JPEG', 'owner', 'Ann', bytesToBase64(new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 0, 0, 0, 0])), 'MIME_NOT_ALLOWED: That signature is not a PNG. The signature box exports one; nothing else is accepted.'],
    ['a PNG over the cap', 'owner', 'Ann', pngBase64(524_289), 'FILE_TOO_LARGE: That signature is 512 KB, over the 512 KB ceiling a drawn signature has.'],
    ['a sent agreement', 'owner', 'Ann', PNG, "AGR_STUDIO_FROZEN: agreement v1 is sent — the studio's signature is part of what the client was sent, and it cannot be redrawn or removed."],
  ] as const)('refuses a studio signature from %s', async (_, role, name, png, expected) => {
    client.demo.setActingRole(role);
    const id = expected.startsWith('AGR_STUDIO_FROZEN') ? ID.agreementPlanning : ID.agreementNewContractor;
    expect(await refusalOf(putStudioSignature(client, id, { signerName: name, signaturePng: png }))).toBe(expected);
  });

  it('takes a data URL with line breaks, and reads it back only for owner and cm', async () => {
    const wrapped = `data:image/png;base64,${PNG.slice(0, 20)}\n${PNG.slice(20)}`;
    const signature = await putStudioSignature(client, ID.agreementNewContractor, { signerName: ' Maya ', signaturePng: wrapped });
    expect(signature).toMatchObject({ agreement_id: ID.agreementNewContractor, signer_name: 'Maya', signed_by: ID.ownerProfile });
    expect(await readStudioSignatureImage(client, ID.agreementNewContractor)).toBe(`data:image/png;base64,${PNG}`);
    expect(await listStudioSignedIds(client, [ID.agreementNewContractor, ID.agreementPlanning, 'x'])).toEqual(
      new Set([ID.agreementNewContractor, ID.agreementPlanning]),
    );
    client.demo.setActingRole('dev');
    expect(await readStudioSignature(client, ID.agreementNewContractor)).toBeNull();
    expect(await listStudioSignedIds(client, [ID.agreementNewContractor])).toEqual(new Set());
    expect(await readSignatureImage(client, ID.signatureRelease)).toBeNull();
    expect(await readAgreementDocument(client, ID.agreementPlanning)).toBeNull();
  });

  it('seeds a countersignature for every non-draft agreement, and a reset drops drawn ones', async () => {
    expect(await readStudioSignature(client, ID.agreementRelease)).toMatchObject({ signed_at: agreement(ID.agreementRelease).sent_at });
    expect(await readStudioSignature(client, ID.agreementNewContractor)).toBeNull();
    await putStudioSignature(client, ID.agreementNewContractor, { signerName: 'Maya', signaturePng: PNG });
    resetDemoStore();
    expect(await readStudioSignature(client, ID.agreementNewContractor)).toBeNull();
  });
});

describe('demo moves', () => {
  const signDraft = () => putStudioSignature(client, ID.agreementNewContractor, { signerName: 'Maya', signaturePng: PNG });
  const setStatus = (id: string, status: AgreementStatus) => {
    demoState().agreements = demoState().agreements.map((a) => (a.id === id ? { ...a, status } : a));
  };
  const DRAFT = ID.agreementNewContractor;
  const SENT = ID.agreementPlanning;
  const SIGNED = ID.agreementRelease;

  type Case = readonly [string, () => Promise<unknown>, string];
  const cases: Case[] = [
    ['send a signed row', () => sendAgreement(client, SIGNED, SHA), 'AGR_ALREADY_SIGNED: agreement v1 is signed and does not move again.'],
    ['send a void row', async () => { setStatus(DRAFT, 'void'); return sendAgreement(client, DRAFT, SHA); }, 'AGR_VOIDED: agreement v1 is void — supersede it instead.'],
    ['send a sent row', () => sendAgreement(client, SENT, SHA), `AGR_ALREADY_SENT: agreement v1 left the studio at ${houseDateTime('2026-08-12T10:20:00.000Z')}.`],
    ['send without the studio signature', () => sendAgreement(client, DRAFT, SHA), 'AGR_UNSIGNED_STUDIO: agreement v1 has no signature from the studio, and an agreement leaves the studio signed by both parties or not at all.'],
    ['send as dev', async () => { client.demo.setActingRole('dev'); return sendAgreement(client, DRAFT, SHA); }, 'AGR_ROLE: a dev may not move a client agreement — that belongs to the owner or the Client Manager.'],
    ['send an unknown id', () => sendAgreement(client, 'nope', SHA), 'AGR_NOT_FOUND: no agreement with id nope.'],
    ['void a signed row', () => voidAgreement(client, SIGNED), 'AGR_ALREADY_SIGNED: agreement v1 is signed and is ended by a new one, not by a flag.'],
    ['void a void row', async () => { setStatus(DRAFT, 'void'); return voidAgreement(client, DRAFT); }, 'AGR_VOIDED: agreement v1 is already void.'],
    ['decline a signed row', () => declineAgreement(client, SIGNED), 'AGR_ALREADY_SIGNED: agreement v1 is signed and cannot then be declined.'],
    ['decline a draft', () => declineAgreement(client, DRAFT), 'AGR_NOT_SIGNABLE: agreement v1 is draft — only an agreement the client actually received can be declined.'],
    ['rotate a signed row', () => rotateAgreementToken(client, SIGNED), 'AGR_ALREADY_SIGNED: agreement v1 is signed and has nothing left to sign with a new link.'],
    ['rotate a draft', () => rotateAgreementToken(client, DRAFT), 'AGR_NOT_SIGNABLE: agreement v1 is draft — a link is rotated, not invented.'],
    ['set the contact of a sent row', () => setAgreementContact(client, SENT, 'a@b.cd'), 'AGR_FROZEN: agreement v1 is sent and its content is the document the client was sent.'],
    ['set the language of a sent row', () => setAgreementLanguage(client, SENT, 'en'), "AGR_FROZEN: agreement v1 is sent and its content — the signing page's language included — is the document the client was sent."],
    ['set a blank contact', () => setAgreementContact(client, DRAFT, ' '), 'AGREEMENT_FIELD_BLANK: The contact is where the one-time signing code goes, so it cannot be blank.'],
  ];
  it.each(cases)('refuses to %s', async (_, call, expected) => {
    expect(await refusalOf(call())).toBe(expected);
  });

  it('refuses to supersede a buried void row, and supersedes the void top of its chain', async () => {
    setStatus(SENT, 'void');
    const next = await supersedeAgreement(client, SENT);
    expect(await refusalOf(supersedeAgreement(client, SENT))).toBe(
      "AGR_VOIDED: agreement v1 is void and was already replaced; supersede the chain's newest version instead.",
    );
    await voidAgreement(client, next.id);
    expect((await supersedeAgreement(client, next.id)).version).toBe(3);
  });

  it('does not bury a void contract under an unrelated contract without a project', async () => {
    setStatus(DRAFT, 'void');
    await createContract(client, { subjectKind: 'employment', title: 'Other', counterpartyName: 'N', counterpartyContact: 'c' });
    expect((await supersedeAgreement(client, DRAFT)).supersedes_id).toBe(DRAFT);
  });

  it('sends a signed draft with the hash and expiry, rotates it, declines it', async () => {
    await signDraft();
    const before = Date.now();
    const sent = await sendAgreement(client, DRAFT, SHA, 3);
    const after = Date.now();
    expect(sent).toMatchObject({ status: 'sent', document_sha256: SHA });
    // Three days from the moment of sending, however long the call took.
    const expires = Date.parse(sent.token_expires_at!) - 3 * 86_400_000;
    expect(expires).toBeGreaterThanOrEqual(before);
    expect(expires).toBeLessThanOrEqual(after);
    const rotated = await rotateAgreementToken(client, DRAFT);
    expect(rotated.status).toBe('sent');
    expect(rotated.token).not.toBe(sent.token);
    expect(rotated.token).toMatch(/^[A-Za-z0-9_-]{43}$/);
    const declined = await declineAgreement(client, DRAFT, '  ');
    expect(declined).toMatchObject({ status: 'declined' });
    expect(declined.declined_at).not.toBeNull();
    expect(eventsOf(DRAFT)).toEqual(['sent', 'token_rotated', 'declined']);
    expect(demoState().agreementEvents.at(-1)!.detail).toEqual({ reason: 'declined by client' });
  });

  it('voids with and without a reason', async () => {
    await voidAgreement(client, DRAFT, ' changed our mind ');
    expect(demoState().agreementEvents.at(-1)).toMatchObject({ kind: 'voided', detail: { reason: 'changed our mind' }, actor_id: ID.ownerProfile, ip: null });
    await voidAgreement(client, SENT);
    expect(demoState().agreementEvents.at(-1)!.detail).toEqual({});
  });

  it('supersedes a signed row into a bare draft: no document, hash or studio signature follows', async () => {
    const next = await supersedeAgreement(client, SIGNED, 'new scope');
    expect(next).toMatchObject({ version: 2, status: 'draft', supersedes_id: SIGNED, document_sha256: null, sent_at: null, signed_at: null, created_by: ID.ownerProfile });
    expect(agreement(SIGNED).status).toBe('void');
    expect(await readAgreementDocument(client, next.id)).toBeNull();
    expect(await readStudioSignature(client, next.id)).toBeNull();
    expect(eventsOf(next.id)).toEqual(['created']);
  });
});

describe('conversions', () => {
  it.each([
    [1023, '1023 bytes'],
    [1024, '1 KB'],
    [524_288, '512 KB'],
    [10_485_760, '10.0 MB'],
  ])('describes %i bytes as %s', (count, text) => {
    expect(describeBytes(count)).toBe(text);
  });

  it.each([['\\x'], ['\\x0'], ['\\xzz'], ['00ff'], [42], [null]])('reads %j as no bytes', (value) => {
    expect(bytesFromBytea(value)).toBeNull();
  });

  it('round-trips bytea hex and makes a PNG data URL of it', () => {
    const bytes = new Uint8Array([0, 15, 255]);
    expect(byteaHex(bytes)).toBe('\\x000fff');
    expect(bytesFromBytea('\\x000FFF')).toEqual(bytes);
    expect(pngDataUrlFromBytea('\\x000fff')).toBe('data:image/png;base64,AA//');
  });

  it.each([0, 91, 14.5])('refuses a link lifetime of %s days', (days) => {
    expect(() => requireTtlDays(days)).toThrow(`AGR_TTL_RANGE: A signing link lives between 1 and 90 days; ${days} was asked for.`);
  });
});

// ---- Live: what leaves before the backend is asked -------------------------------

describe('live local checks', () => {
  const calls: string[] = [];
  const session = { userId: ID.ownerProfile, email: 'o@x.y', profile: { id: ID.ownerProfile, role: 'owner', display_name: 'Maya' } };
  function stubClient(answer: { error: unknown } = { error: null }): TolvaranClient {
    const builder: Record<string, unknown> = {};
    for (const name of ['select', 'insert', 'update', 'upsert', 'eq', 'in', 'order', 'single', 'maybeSingle']) {
      builder[name] = (...args: unknown[]) => {
        calls.push(`${name}:${JSON.stringify(args[0] ?? null)}`);
        return builder;
      };
    }
    builder.then = (resolve: (value: unknown) => void) => resolve({ data: null, ...answer });
    const raw = {
      from: (table: string) => (calls.push(`from:${table}`), builder),
      rpc: (name: string) => (calls.push(`rpc:${name}`), builder),
    };
    return { mode: 'live', raw, auth: { getSession: async () => session }, db: {} } as unknown as TolvaranClient;
  }
  beforeEach(() => {
    calls.length = 0;
  });

  it.each([
    ['a send of 0 days', (c: TolvaranClient) => sendAgreement(c, 'a', SHA, 0), 'AGR_TTL_RANGE'],
    ['a send of 91 days', (c: TolvaranClient) => sendAgreement(c, 'a', SHA, 91), 'AGR_TTL_RANGE'],
    ['a send with an upper-case hash', (c: TolvaranClient) => sendAgreement(c, 'a', 'F'.repeat(64)), 'AGR_DOCUMENT_SHAPE'],
    ['a rotation of 14.5 days', (c: TolvaranClient) => rotateAgreementToken(c, 'a', 14.5), 'AGR_TTL_RANGE'],
    ['an oversized document', (c: TolvaranClient) => putAgreementDocument(c, 'a', pdf(3, { byteSize: 10_485_761 })), 'AGREEMENT_DOCUMENT_TOO_LARGE'],
  ])('refuses %s without a backend call', async (_, call, code) => {
    expect(await refusalOf(call(stubClient()))).toMatch(new RegExp(`^${code}:`));
    expect(calls).toEqual([]);
  });

  it('sends the document bytes as bytea hex and never selects a bytes column back', async () => {
    await putAgreementDocument(stubClient(), 'a', pdf(2)).catch(() => undefined);
    expect(calls).toContain('from:agreement_documents');
    expect(calls.find((c) => c.startsWith('upsert:'))).toContain('"bytes":"\\\\x0000"');
    expect(calls.filter((c) => c.startsWith('select:')).join()).not.toContain('bytes');
  });

  it('sends a contract with no currency and no prices', async () => {
    await createContract(stubClient(), { subjectKind: 'internal', title: 'T', counterpartyName: 'N', counterpartyContact: 'c' }).catch(() => undefined);
    expect(JSON.parse(calls.find((c) => c.startsWith('insert:'))!.slice('insert:'.length))).toMatchObject({ currency: null, setup_price: null, monthly_price: null, project_id: null });
  });

  it.each([
    ['the one-live index', { code: '23505', message: 'duplicate key value violates unique constraint "agreements_one_live_idx"' }, 'AGREEMENT_LIVE_EXISTS'],
    ['the version index', { code: '23505', message: 'duplicate key value violates unique constraint "agreements_project_version_idx"' }, 'AGREEMENT_LIVE_EXISTS'],
    ['another unique index', { code: '23505', message: 'duplicate key value violates unique constraint "agreements_one_live_counterparty_idx"' }, 'duplicate key'],
    ['another code naming the index', { code: '23514', message: 'agreements_one_live_idx' }, 'agreements_one_live_idx'],
  ])('maps a race lost to %s', async (_, error, expected) => {
    const message = await refusalOf(createContract(stubClient({ error }), { subjectKind: 'internal', title: 'T', counterpartyName: 'N', counterpartyContact: 'c' }));
    expect(message.startsWith(expected)).toBe(true);
    expect(agreementVersionCollision(error)?.refusal ?? null).toBe(expected === 'AGREEMENT_LIVE_EXISTS' ? 'AGREEMENT_LIVE_EXISTS' : null);
  });

  it('answers an empty set for no ids without a read', async () => {
    expect(await listStudioSignedIds(stubClient(), [])).toEqual(new Set());
    expect(calls).toEqual([]);
  });
});
