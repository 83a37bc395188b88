// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { parseGateError } from '@/lib/gates';
import { parsePurgeCode, purgeRefusalSentence } from '@/lib/purge';
import {
  AGREEMENT_CODES,
  AgreementRefusal,
  DATA_REFUSAL_CODES,
  DB_TRIGGER_REFUSALS,
  DataRefusal,
  GateRefusal,
  PurgeRefusal,
  isDataRefusal,
  parseAgreementRefusal,
  parseTriggerRefusal,
} from './index';

describe('refusals shaped like the backend raise', () => {
  it('a GateRefusal from a code alone reads exactly as the backend raise', () => {
    const r = new GateRefusal('GATE_QA_NOT_PASS');
    expect(r.message).toBe('GATE_QA_NOT_PASS: The latest QA run did not pass.');
    expect(r).toMatchObject({ name: 'GateRefusal', gate: 'GATE_QA_NOT_PASS', code: 'P0001', hint: null });
    expect(parseGateError(r)).toEqual({
      code: 'GATE_QA_NOT_PASS',
      knownCode: 'GATE_QA_NOT_PASS',
      message: 'The latest QA run did not pass.',
      hint: null,
      sqlState: 'P0001',
    });
  });

  it('a PurgeRefusal carries its own sentence and hint through the purge parser', () => {
    const r = new PurgeRefusal('PURGE_SLUG_MISMATCH', 'this deletes shop, and the confirmation reads (nothing) — they have to match.', 'Type the slug.');
    expect(r).toMatchObject({ name: 'PurgeRefusal', purge: 'PURGE_SLUG_MISMATCH', code: 'P0001', hint: 'Type the slug.' });
    expect(parsePurgeCode(r)).toBe('PURGE_SLUG_MISMATCH');
    expect(purgeRefusalSentence(r)).toBe('this deletes shop, and the confirmation reads (nothing) — they have to match.');
    expect(new PurgeRefusal('PURGE_NOT_OWNER').message).toBe('PURGE_NOT_OWNER: Deletion belongs to the owner.');
  });

  it('an AgreementRefusal defaults to its sentence', () => {
    const r = new AgreementRefusal('AGR_TTL_RANGE');
    expect(r.message).toBe('AGR_TTL_RANGE: A signing link lives between 1 and 90 days.');
    expect(r.code).toBe('P0001');
    expect(parseAgreementRefusal(r)).toBe('AGR_TTL_RANGE');
  });

  it('declares the vocabularies in full', () => {
    expect(DATA_REFUSAL_CODES).toHaveLength(58);
    expect(DB_TRIGGER_REFUSALS).toHaveLength(9);
    expect(AGREEMENT_CODES).toHaveLength(18);
  });
});

describe('isDataRefusal', () => {
  const refusal = new DataRefusal('NOT_FOUND', 'No project with id p9.');
  it.each<[string, unknown, Parameters<typeof isDataRefusal>[1], boolean]>([
    ['a DataRefusal', refusal, undefined, true],
    ['a DataRefusal with its code', refusal, 'NOT_FOUND', true],
    ['a DataRefusal with another code', refusal, 'ROLE', false],
    ['a GateRefusal', new GateRefusal('GATE_ROLE'), undefined, false],
    ['a plain object shaped like one', { name: 'DataRefusal', refusal: 'NOT_FOUND' }, undefined, false],
  ])('%s', (_name, err, code, expected) => {
    expect(isDataRefusal(err, code)).toBe(expected);
  });
  it('defaults the hint to null', () => {
    expect(refusal).toMatchObject({ name: 'DataRefusal', refusal: 'NOT_FOUND', hint: null });
  });
});

describe('parseTriggerRefusal and parseAgreementRefusal', () => {
  const wire = (message: string, code = '42501') => ({ message, code, details: null, hint: null });
  it.each<[string, unknown, string | null]>([
    ['a backend error object', wire('LAST_ACTIVE_OWNER: This workspace would be left with no active owner.'), 'LAST_ACTIVE_OWNER'],
    ['the longer token, not its prefix', wire('BRIEFS_IMMUTABLE_IDENTITY: project_id never moves'), 'BRIEFS_IMMUTABLE_IDENTITY'],
    ['the shorter token itself', new Error('BRIEFS_IMMUTABLE: no'), 'BRIEFS_IMMUTABLE'],
    [
      'the commercial prediction wearing the trigger token',
      new DataRefusal('ROLE', 'PROJECT_COMMERCIAL_COLUMN: a dev may not set the referring partner, the client prices, the currency or the commission'),
      'PROJECT_COMMERCIAL_COLUMN',
    ],
    ['leading text before the token', wire('error: APPEND_ONLY: no'), null],
    ['a bare text that begins with a token', 'APPEND_ONLY: no', null],
    ['a token without its colon', wire('APPEND_ONLY rows'), null],
    ['a network failure', new TypeError('Failed to fetch'), null],
    ['an object without a message', { code: '42501' }, null],
  ])('trigger: %s', (_name, err, expected) => {
    expect(parseTriggerRefusal(err)).toBe(expected);
  });

  it.each<[string, unknown, string | null]>([
    ['a staff procedure refusal', wire('AGR_ALREADY_SENT: already left the studio', 'P0001'), 'AGR_ALREADY_SENT'],
    ['a code that is also a public outcome', wire('AGR_NOT_SIGNABLE: not now', 'P0001'), 'AGR_NOT_SIGNABLE'],
    ['a guard trigger wall', new Error('AGR_DOCUMENT_FROZEN: the hash stays'), 'AGR_DOCUMENT_FROZEN'],
    ['a public-only outcome', wire('AGR_OTP_INVALID: wrong code', 'P0001'), null],
    ['a bare text', 'AGR_ROLE: no', null],
  ])('agreement: %s', (_name, err, expected) => {
    expect(parseAgreementRefusal(err)).toBe(expected);
  });
});
