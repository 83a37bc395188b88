// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  PASSWORD_MISMATCH,
  RECOVERY_START,
  looksLikeEmail,
  parseRecoverySecret,
  passwordProblem,
  recoveryReducer,
  recoveryStepNumber,
  type RecoveryEvent,
  type RecoveryFlowState,
  type RecoveryParse,
} from './model';

const HASH = 'pkce_0a1b2c3d4e5f60718293a4b5c6d7e8f9abcdef0123456789';
const code = (c: string): RecoveryParse => ({ ok: true, secret: { kind: 'code', code: c } });
const hash = (h: string): RecoveryParse => ({ ok: true, secret: { kind: 'token_hash', tokenHash: h } });
const refused = (refusal: string) => ({ ok: false, refusal });

describe('parseRecoverySecret', () => {
  it.each<[string, string, unknown]>([
    ['nothing', '', refused('empty')],
    ['only white space', ' \n\t ', refused('empty')],
    ['the service’s default link', `https://abc.example.co/auth/v1/verify?token=${HASH}&type=recovery&redirect_to=http://localhost:1420`, hash(HASH)],
    ['a link wrapped over two lines', `https://abc.example.co/auth/v1/verify?token=${HASH.slice(0, 20)}\n  ${HASH.slice(20)}&type=recovery`, hash(HASH)],
    ['the token in the fragment after access_token', `https://site.example/#access_token=eyJhbGci.x.y&token=${HASH}&type=recovery`, hash(HASH)],
    ['token_hash in a query inside a hash route', `https://site.example/#/reset?token_hash=${HASH}&type=recovery`, hash(HASH)],
    ['token_hash winning over token', `https://x.example/?token=other12345678901234&token_hash=${HASH}`, hash(HASH)],
    ['the first occurrence of a key winning', `https://x.example/?token_hash=${HASH}&token_hash=second1234567890123`, hash(HASH)],
    ['a percent-encoded token', 'https://x.example/?token_hash=ab%2Dcd1234567890123456&type=recovery', hash('ab-cd1234567890123456')],
    ['a token whose decoding fails, kept as it stands', 'https://x.example/?token_hash=ab%E0%A4%A1234567890%ZZ', hash('ab%E0%A4%A1234567890%ZZ')],
    ['a link carrying the six-digit code', 'https://x.example/verify?token=482913&type=recovery', code('482913')],
    ['a link without scheme but with a token parameter', `verify?token_hash=${HASH}`, hash(HASH)],
    ['a sign-up link', `https://x.example/verify?token=${HASH}&type=signup`, refused('wrong_type')],
    ['a link of recovery type without token', 'https://x.example/verify?type=recovery', refused('link_without_token')],
    ['an empty token_hash shadowing token', `https://x.example/verify?token_hash=&token=${HASH}`, refused('link_without_token')],
    ['a plain web address', 'https://x.example/docs', refused('link_without_token')],
    ['six digits', '048213', code('048213')],
    ['six digits typed with spaces', '048 213', code('048213')],
    ['five digits', '12345', refused('digits_not_six')],
    ['seven digits', '1234567', refused('digits_not_six')],
    ['a bare token hash', HASH, hash(HASH)],
    ['a bare hex token', '0123456789abcdef0123456789abcdef', hash('0123456789abcdef0123456789abcdef')],
    ['a typed sentence', 'the code is in my other email', refused('unrecognised')],
    ['twenty letters without a digit', 'abcdefghijklmnopqrstuvwxyz', refused('unrecognised')],
    ['a short token', 'abc123', refused('unrecognised')],
    ['question marks alone', '??!!', refused('unrecognised')],
    ['text with a hash sign', 'see #3 in the mail', refused('unrecognised')],
  ])('%s', (_name, text, want) => {
    expect(parseRecoverySecret(text)).toEqual(want);
  });
});

describe('recoveryReducer', () => {
  const at = (step: RecoveryFlowState['step'], verified = false): RecoveryFlowState => ({ step, email: 'a@b.co', verified });
  const requested: RecoveryEvent = { type: 'requested', email: 'new@b.co' };
  const verified: RecoveryEvent = { type: 'verified', email: 'owner@b.co' };
  const updated: RecoveryEvent = { type: 'updated' };
  const back: RecoveryEvent = { type: 'back' };

  it.each<[RecoveryFlowState, RecoveryEvent, RecoveryFlowState]>([
    [at('email'), requested, { step: 'secret', email: 'new@b.co', verified: false }],
    [at('secret'), verified, { step: 'password', email: 'owner@b.co', verified: true }],
    [at('password', true), updated, { step: 'done', email: 'a@b.co', verified: true }],
    [at('email'), back, { step: 'cancelled', email: 'a@b.co', verified: false }],
    [at('secret'), back, { step: 'email', email: 'a@b.co', verified: false }],
    [at('password', true), back, { step: 'secret', email: 'a@b.co', verified: false }],
  ])('%o on %o', (from, event, to) => {
    expect(recoveryReducer(from, event)).toEqual(to);
  });

  it('leaves every unlisted pair unchanged', () => {
    const listed = new Set(['email:requested', 'secret:verified', 'password:updated', 'email:back', 'secret:back', 'password:back']);
    for (const step of ['email', 'secret', 'password', 'done', 'cancelled'] as const) {
      for (const event of [requested, verified, updated, back]) {
        if (listed.has(`${step}:${event.type}`)) continue;
        const from = at(step, step === 'password');
        expect(recoveryReducer(from, event)).toBe(from);
      }
    }
  });

  it('drops a verification that arrives after Back, and makes step 3 verify again', () => {
    let s = recoveryReducer(RECOVERY_START, requested);
    s = recoveryReducer(s, back);
    s = recoveryReducer(s, verified);
    expect(s.step).toBe('email');

    s = recoveryReducer(recoveryReducer(recoveryReducer(RECOVERY_START, requested), verified), back);
    expect(s).toMatchObject({ step: 'secret', verified: false });
    expect(recoveryReducer(s, updated)).toBe(s);
  });

  it('numbers the three steps only', () => {
    expect(['email', 'secret', 'password', 'done', 'cancelled'].map((s) => recoveryStepNumber(s as never))).toEqual([1, 2, 3, null, null]);
  });
});

describe('looksLikeEmail and passwordProblem', () => {
  it.each<[string, boolean]>([
    ['ana@studio.example', true],
    ['  ana@studio.example  ', true],
    ['ANA@X.IO', true],
    ['ana@studio', false],
    ['ana studio@x.io', false],
    ['a@@x.io', false],
    ['@x.io', false],
    ['', false],
  ])('%j looks like an address: %s', (text, ok) => {
    expect(looksLikeEmail(text)).toBe(ok);
  });

  it('judges length before the confirmation', () => {
    expect(passwordProblem('12345', '')).toEqual({ field: 'password', message: 'That password is too short. Use at least 6 characters.' });
    expect(passwordProblem('123456', '123457')).toEqual({ field: 'confirm', message: PASSWORD_MISMATCH });
    expect(passwordProblem('123456', '123456')).toBeNull();
  });
});
