// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { demoState, DEMO_IDS as ID } from '@/lib/demo';
import { AgreementRefusal, DataRefusal } from '@/lib/data/errors';
import { BackendError } from '@/lib/data/internal';
import { StudioSignatureRefusal, type AgreementBundle, type AgreementRow } from '@/lib/data/agreements';
import { SIGNING_BASE_URL } from '@/lib/agreement/links';
import {
  checkNewAgreement,
  contactPrefill,
  describeAgreementFailure,
  describeDocument,
  describeNotifyResult,
  describePdfRefusal,
  displayMoment,
  invitationAfter,
  lastEventAt,
  SCHEMA_BEHIND_HINT,
  TRANSPORT_HINT,
  UNCLASSIFIED_HINT,
  whatsappMessage,
} from './model';

const row = (patch: Partial<AgreementRow>): AgreementRow => ({ ...demoState().agreements[0]!, ...patch });

describe('agreement failures', () => {
  const agrThrown = new BackendError({ message: 'AGR_ALREADY_SENT: agreement v2 left the studio at noon.', code: 'P0001' });
  it.each([
    ['an AGR raise', agrThrown, { code: 'AGR_ALREADY_SENT', message: agrThrown.message, hint: 'This agreement has already left the studio. Rotate the link if it needs resending; supersede it if the terms changed.' }],
    ['an AGR code on a plain object', { message: 'AGR_TTL_RANGE: nope' }, { code: 'AGR_TTL_RANGE', message: 'A signing link lives between 1 and 90 days.', hint: null }],
    ['a local AGR refusal', new AgreementRefusal('AGR_ROLE', 'a qa may not.'), { code: 'AGR_ROLE', message: 'AGR_ROLE: a qa may not.', hint: 'Only the owner or the Client Manager may move a client agreement. Ask one of them.' }],
    ['a studio code on a plain object', { message: 'AGR_STUDIO_FROZEN: agreement v1 is sent' }, { code: 'AGR_STUDIO_FROZEN', message: 'This agreement has left the studio, so its signature is part of what the client was sent and cannot be redrawn. Supersede it to issue a new version.', hint: null }],
    ['a studio refusal', new StudioSignatureRefusal('AGR_STUDIO_ROLE', 'owner only.'), { code: 'AGR_STUDIO_ROLE', message: 'AGR_STUDIO_ROLE: owner only.', hint: 'Signing on behalf of the studio belongs to the owner. A Client Manager prepares and sends the agreement; countersigning it binds the studio.' }],
    ['a data refusal', new DataRefusal('EMPTY_FILE', 'empty', 'choose again'), { code: 'EMPTY_FILE', message: 'empty', hint: 'choose again' }],
    ['a 23502', new BackendError({ message: 'null value in column "x"', code: '23502', hint: 'ignored' }), { code: '23502', message: 'null value in column "x"', hint: SCHEMA_BEHIND_HINT }],
    ['a 42703', new BackendError({ message: 'column agreements.x does not exist', code: '42703' }), { code: '42703', message: 'column agreements.x does not exist', hint: SCHEMA_BEHIND_HINT }],
    ['a 42P01 without a message', { code: '42P01', message: '' }, { code: '42P01', message: 'The database refused the write.', hint: SCHEMA_BEHIND_HINT }],
    ['a PGRST code with its hint', { code: 'PGRST116', message: 'no rows', hint: 'check the id' }, { code: 'PGRST116', message: 'no rows', hint: 'check the id' }],
    ['a constraint sentence without a code', new Error('new row violates check constraint "agreements_contact_blank"'), { code: null, message: 'new row violates check constraint "agreements_contact_blank"', hint: null }],
    ['an unknown AGR word', new Error('AGR_SOMETHING_NEW: x'), { code: null, message: 'AGR_SOMETHING_NEW: x', hint: UNCLASSIFIED_HINT }],
    ['a fetch type error', new TypeError('boom'), { code: null, message: 'boom', hint: TRANSPORT_HINT }],
    ['a fetch failure message', new Error('TypeError: Failed to fetch'), { code: null, message: 'TypeError: Failed to fetch', hint: TRANSPORT_HINT }],
    ['nothing at all', undefined, { code: null, message: 'The agreement was not written.', hint: UNCLASSIFIED_HINT }],
  ])('reads %s', (_, thrown, expected) => {
    expect(describeAgreementFailure(thrown)).toEqual(expected);
  });

  it.each([
    [{ code: 'NOT_A_PDF', message: '/x.pdf does not begin with %PDF-' }, { code: 'NOT_A_PDF', message: '/x.pdf does not begin with %PDF-', hint: 'That file is not a PDF. The contract is attached as the exported PDF itself — its first bytes are checked, so a renamed document will not pass.' }],
    [{ code: 'FILE_TOO_LARGE', message: '' }, { code: 'FILE_TOO_LARGE', message: 'That file is over the 10.0 MB limit for an attached contract. Export the PDF without the photographs.', hint: null }],
    [{ code: 'NO_FILENAME', message: '' }, { code: 'NO_FILENAME', message: 'NO_FILENAME', hint: null }],
    [{ code: 'PATH_NOT_A_FILE', message: '/x is not a file.' }, { code: 'PATH_NOT_A_FILE', message: '/x is not a file.', hint: null }],
  ] as const)('reads the picker refusal %o', (error, expected) => {
    expect(describePdfRefusal(error)).toEqual(expected);
  });
});

describe('invitation notes', () => {
  const R = 'The agreement is sent and the link is live — copy it and send it to the client by hand.';
  const ok = (outcome: string, maskedContact: string | null = null) => ({ ok: true as const, report: { outcome, maskedContact } });
  it.each([
    ['no result', null, null],
    ['outside the desktop', { ok: false as const, error: { code: 'NOT_DESKTOP', message: 'Not here.' } }, { tone: 'muted', message: `Not here. ${R}` }],
    ['a network failure', { ok: false as const, error: { code: 'NETWORK', message: 'Unreachable.' } }, { tone: 'warn', message: `Unreachable. ${R}` }],
    ['sent with a mask', ok('SENT', 'a•••@b.c'), { tone: 'ok', message: 'Invitation emailed to a•••@b.c.' }],
    ['sent without one', ok('SENT'), { tone: 'ok', message: 'Invitation emailed to the contact on this agreement.' }],
    ['a phone', ok('SKIPPED_PHONE', '•••••0123'), { tone: 'muted', message: 'The contact on this agreement is a phone number (•••••0123), so there is no address to email. The ready-to-paste WhatsApp message below is how this client gets their link.' }],
    ['a phone unmasked', ok('SKIPPED_PHONE'), { tone: 'muted', message: 'The contact on this agreement is a phone number, so there is no address to email. The ready-to-paste WhatsApp message below is how this client gets their link.' }],
    ['rate limited', ok('RATE_LIMITED'), { tone: 'warn', message: `This link has already been emailed several times today, so the signing app declined to send another. ${R}` }],
    ['not found', ok('NOT_FOUND'), { tone: 'warn', message: `The signing app does not recognise this link, so no invitation was emailed. ${R}` }],
    ['unavailable', ok('SEND_UNAVAILABLE'), { tone: 'warn', message: `The signing app cannot send email at the moment, so nothing went out. ${R}` }],
    ['refused', ok('SEND_FAILED'), { tone: 'warn', message: `The invitation was refused by the mail provider, so it did not reach the client. ${R}` }],
    ['a bad request', ok('BAD_REQUEST'), { tone: 'warn', message: `The signing app could not email the invitation (BAD_REQUEST). ${R}` }],
    ['unknown', ok('UNKNOWN'), { tone: 'warn', message: `The signing app could not email the invitation (UNKNOWN). ${R}` }],
  ])('notes %s', (_, result, expected) => {
    expect(describeNotifyResult(result)).toEqual(expected);
  });

  it('invites only for a row out with the client and carrying a link', () => {
    expect(invitationAfter(row({ status: 'sent', token: 'new-token', client_contact: 'c' }))).toEqual({ token: 'new-token', contact: 'c' });
    expect(invitationAfter(row({ status: 'viewed' }))).not.toBeNull();
    expect(invitationAfter(row({ status: 'signed' }))).toBeNull();
    expect(invitationAfter(row({ status: 'sent', token: ' ' }))).toBeNull();
    expect(invitationAfter(null)).toBeNull();
  });
});

describe('texts', () => {
  it('prefills the contact from a signed brief, else nothing', () => {
    const brief = demoState().briefs.find((b) => b.id === ID.briefPlanning)!;
    expect(contactPrefill(brief)).toMatch(/@/);
    expect(contactPrefill({ data: { nonsense: true } })).toBe('');
    expect(contactPrefill(null)).toBe('');
  });

  it('checks the start form', () => {
    expect(checkNewAgreement('  ')).toEqual({ input: null, problem: 'The contact is where the one-time signing code goes — phone or email.' });
    expect(checkNewAgreement(' a@b.c ', 'en')).toEqual({ input: { clientContact: 'a@b.c', language: 'en' }, problem: null });
  });

  it('writes the WhatsApp message with the link once and no price', () => {
    const message = whatsappMessage({ client_name: 'Dana', project_name: 'Shop', token: 'tok' });
    expect(message.split('\n')).toEqual(['שלום Dana,', 'מצורף קישור לחתימה דיגיטלית על הסכם ההתקשרות עם Tolvaran עבור Shop.', `${SIGNING_BASE_URL}tok`]);
  });

  it('prints moments as the house date-time in the reader’s zone, and finds the latest event of a kind', () => {
    const tz = process.env.TZ;
    process.env.TZ = 'Asia/Jerusalem';
    try {
      expect(displayMoment('2026-08-02T09:05:00.000Z')).toBe('2 Aug 2026 · 12:05');
    } finally {
      process.env.TZ = tz;
    }
    expect(displayMoment('soon')).toBe('soon');
    expect(displayMoment('2026-08-02')).toBe('2026-08-02');
    const bundle = { agreement: row({}), signature: null, events: [
      { id: '1', agreement_id: 'a', kind: 'sent', at: '2026-08-02T00:00:00Z', actor_id: null, ip: null, user_agent: null, detail: {} },
      { id: '2', agreement_id: 'a', kind: 'sent', at: '2026-08-05T00:00:00Z', actor_id: null, ip: null, user_agent: null, detail: {} },
    ] } as AgreementBundle;
    expect(lastEventAt(bundle, 'sent')).toBe('2026-08-05T00:00:00Z');
    expect(lastEventAt(bundle, 'viewed')).toBeNull();
    expect(describeDocument({ agreement_id: 'a', filename: 'c.pdf', mime: 'application/pdf', byte_size: 2048, sha256: 'x', uploaded_by: null, uploaded_at: 'x' })).toBe('c.pdf · 2 KB · PDF');
  });
});
