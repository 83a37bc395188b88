// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { AppRoleName } from '@/lib/supabase';
import { attestation, attestationRecordedAt, attestationsFor, mayRecord, type AttestationId } from './attestations';

type Cols = Record<'plan_approved_at' | 'plan_url' | 'permission_asks_surfaced_at' | 'v1_verified_at' | 'v1_verified_note' | 'launched_at', string | null>;
const bare: Cols = {
  plan_approved_at: null,
  plan_url: null,
  permission_asks_surfaced_at: null,
  v1_verified_at: null,
  v1_verified_note: null,
  launched_at: null,
};
const AT = '2026-08-01T09:00:00Z';

describe('attestationRecordedAt', () => {
  it.each<[AttestationId, Partial<Cols>, string | null]>([
    ['plan', { plan_approved_at: AT, plan_url: 'https://plans.example/p1' }, AT],
    ['plan', { plan_approved_at: AT, plan_url: '  ' }, null],
    ['plan', { plan_url: 'https://plans.example/p1' }, null],
    ['permission-asks', { permission_asks_surfaced_at: AT }, AT],
    ['v1', { v1_verified_at: AT, v1_verified_note: 'build green, routes exist' }, AT],
    ['v1', { v1_verified_at: AT, v1_verified_note: ' ' }, null],
    ['launch', { launched_at: AT }, AT],
    ['launch', {}, null],
  ])('%s over %j is %s', (id, over, at) => {
    expect(attestationRecordedAt({ ...bare, ...over }, id)).toBe(at);
  });

  it('lists all four in stage order', () => {
    expect(attestationsFor({ ...bare, launched_at: AT }).map((e) => [e.def.id, e.recordedAt])).toEqual([
      ['plan', null],
      ['permission-asks', null],
      ['v1', null],
      ['launch', AT],
    ]);
  });
});

describe('who may record', () => {
  it.each<[AppRoleName | null, AttestationId[]]>([
    ['owner', ['plan', 'permission-asks', 'v1', 'launch']],
    ['cm', ['plan', 'permission-asks', 'v1']],
    ['dev', ['plan', 'permission-asks', 'v1']],
    ['release_manager', ['plan', 'permission-asks', 'v1', 'launch']],
    ['qa', []],
    ['partner', []],
    [null, []],
  ])('%s records %j', (role, ids) => {
    const all: AttestationId[] = ['plan', 'permission-asks', 'v1', 'launch'];
    expect(all.filter((id) => mayRecord(attestation(id), role))).toEqual(ids);
  });

  it('throws on an id outside the list', () => {
    expect(() => attestation('nope' as AttestationId)).toThrow('Tolvaran Plim: no attestation named nope.');
  });
});
