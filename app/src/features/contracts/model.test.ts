// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { demoState } from '@/lib/demo';
import type { AgreementRow } from '@/lib/data/agreements';
import { contractStats, contractStatusTone, hasSignedFoundersAgreement, matchesContractFilters, sortContracts } from './model';

const base = demoState().agreements[0]!;
const row = (id: string, patch: Partial<AgreementRow>): AgreementRow => ({ ...base, id, ...patch });

describe('contract counts', () => {
  const rows = [
    row('d1', { status: 'draft' }),
    row('d2', { status: 'draft' }),
    row('s1', { status: 'sent' }),
    row('v1', { status: 'viewed' }),
    row('q1', { status: 'signed', signed_at: '2026-03-31T23:59:59Z' }),
    row('q2', { status: 'signed', signed_at: '2026-04-01T00:00:00Z' }),
    row('bad', { status: 'signed', signed_at: 'yesterday' }),
    row('x1', { status: 'declined' }),
    row('x2', { status: 'void' }),
  ];
  it.each([
    ['the last instant of March', '2026-03-31T23:00:00Z', 1],
    ['the first of April', '2026-04-01T00:00:00Z', 1],
    ['the end of June', '2026-06-30T23:59:59Z', 1],
    ['April a year later', '2027-04-02T00:00:00Z', 0],
  ])('counts the quarter of %s', (_, now, signed) => {
    const stats = contractStats(rows, new Set(['d2']), new Date(now));
    expect(stats).toEqual({ awaitingYourSignature: 1, outForSignature: 2, signedThisQuarter: signed, declinedOrVoid: 2 });
  });

  it('finds a signed founders agreement by its exact title, whatever the template', () => {
    const founders = row('f', { subject_kind: 'internal', status: 'signed', project_name: "Shareholders' Agreement" });
    expect(hasSignedFoundersAgreement([founders])).toBe(true);
    expect(hasSignedFoundersAgreement([{ ...founders, status: 'sent' }])).toBe(false);
    expect(hasSignedFoundersAgreement([{ ...founders, subject_kind: 'partner' }])).toBe(false);
    expect(hasSignedFoundersAgreement([{ ...founders, project_name: "Shareholders' agreement" }])).toBe(false);
  });
});

describe('filters and sorting', () => {
  const rows = [
    row('a', { subject_kind: 'partner', status: 'signed', client_name: 'Ronen Dagan', project_name: 'B', version: 10, signed_at: '2026-01-01T00:00:00Z' }),
    row('b', { subject_kind: 'client', status: 'draft', client_name: 'Kettle', project_name: 'A', version: 9, signed_at: null }),
    row('c', { subject_kind: 'client', status: 'void', client_name: 'ronen jr', project_name: 'C', version: 2, signed_at: null }),
  ];
  it('filters by kind, status and a counterparty search', () => {
    expect(rows.filter((r) => matchesContractFilters(r, { kind: 'client' })).map((r) => r.id)).toEqual(['b', 'c']);
    expect(rows.filter((r) => matchesContractFilters(r, { search: '  RONEN ' })).map((r) => r.id)).toEqual(['a', 'c']);
    expect(rows.filter((r) => matchesContractFilters(r, { kind: 'client', status: 'void' })).map((r) => r.id)).toEqual(['c']);
  });

  it.each([
    ['title', 'asc', ['b', 'a', 'c']],
    ['version', 'asc', ['c', 'b', 'a']],
    ['status', 'asc', ['b', 'a', 'c']],
    ['signed', 'desc', ['a', 'c', 'b']],
    ['counterparty', 'asc', ['b', 'a', 'c']],
  ] as const)('sorts by %s %s', (key, direction, ids) => {
    expect(sortContracts(rows, key, direction).map((r) => r.id)).toEqual(ids);
  });

  it('gives each status its tone', () => {
    expect(['draft', 'sent', 'viewed', 'signed', 'declined', 'void'].map((s) => contractStatusTone(s as AgreementRow['status']))).toEqual(['neutral', 'neutral', 'warn', 'ok', 'warn', 'danger']);
  });
});
