// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { PurgeRefusal } from '@/lib/data/errors';
import { BackendError } from '@/lib/data/internal';
import { PIPELINE_ROLES } from '@/lib/gates';
import {
  DELETION_ROWS,
  PURGE_MESSAGES,
  clientCountTotal,
  countTotal,
  describePurgeFailure,
  mayPurge,
  parsePurgeCode,
  predictBriefPurge,
  predictProjectPurge,
  purgeRefusalSentence,
  type PurgeBrief,
  type PurgeCode,
  type PurgeFailure,
  type PurgeIdentity,
  type PurgeProject,
} from './index';

describe('reading a deletion refusal', () => {
  const wire = (message: string) => ({ message, code: 'P0001', details: null, hint: 'Ask the owner.' });
  it.each<[string, unknown, string | null, string | null]>([
    [
      'a backend error object',
      wire('PURGE_NOT_OWNER: a dev may not delete this — deletion belongs to the owner.'),
      'PURGE_NOT_OWNER',
      'a dev may not delete this — deletion belongs to the owner.',
    ],
    ['a bare text', 'PURGE_NOT_FOUND: no project with id p9.', 'PURGE_NOT_FOUND', 'no project with id p9.'],
    ['an error instance', new Error('PURGE_BRIEF_NOT_DRAFT: brief v1.0 is signed'), 'PURGE_BRIEF_NOT_DRAFT', 'brief v1.0 is signed'],
    ['a code with a colon and no space', 'PURGE_INACTIVE:inactive', 'PURGE_INACTIVE', null],
    ['an unknown PURGE_ word', wire('PURGE_SOMETHING: new'), null, null],
    ['a 42501 without a code', { message: 'permission denied for function delete_project', code: '42501' }, null, null],
    ['a gate refusal', wire('GATE_ROLE: no'), null, null],
    ['nothing', undefined, null, null],
  ])('%s', (_name, failure, code, sentence) => {
    expect(parsePurgeCode(failure)).toBe(code);
    expect(purgeRefusalSentence(failure)).toBe(sentence);
  });
});

describe('describePurgeFailure', () => {
  it.each<[string, unknown, PurgeFailure]>([
    [
      'a live error object',
      { message: 'PURGE_SLUG_MISMATCH: this deletes shop, and the confirmation reads Shop — they have to match.', code: 'P0001', hint: 'Type it exactly.', details: null },
      { code: 'PURGE_SLUG_MISMATCH', message: 'this deletes shop, and the confirmation reads Shop — they have to match.', hint: 'Type it exactly.' },
    ],
    [
      'a BackendError',
      new BackendError({ message: 'PURGE_BRIEF_NOT_DRAFT: brief v1.0 is signed', code: 'P0001', hint: 'Delete the project.' }),
      { code: 'PURGE_BRIEF_NOT_DRAFT', message: 'brief v1.0 is signed', hint: 'Delete the project.' },
    ],
    [
      'a demo refusal',
      new PurgeRefusal('PURGE_NOT_OWNER', 'a dev may not delete this — deletion belongs to the owner.', 'Ask the owner.'),
      { code: 'PURGE_NOT_OWNER', message: 'a dev may not delete this — deletion belongs to the owner.', hint: 'Ask the owner.' },
    ],
    ['a code without a sentence', { message: 'PURGE_INACTIVE:' }, { code: 'PURGE_INACTIVE', message: PURGE_MESSAGES.PURGE_INACTIVE, hint: null }],
    ['a network drop', new Error('fetch failed'), { code: null, message: 'fetch failed', hint: null }],
    ['a bare text', 'the backend is down', { code: null, message: 'the backend is down', hint: null }],
    ['a privilege wall', { message: 'permission denied for function delete_project', code: '42501', hint: '' }, { code: null, message: 'permission denied for function delete_project', hint: null }],
    ['nothing', undefined, { code: null, message: 'The deletion did not go through.', hint: null }],
  ])('%s', (_name, failure, expected) => {
    expect(describePurgeFailure(failure)).toEqual(expected);
  });
});

describe('deletion predictions', () => {
  const owner = { authenticated: true, role: 'owner' } as const;
  const project = { slug: 'shop' };
  it.each<[string, PurgeIdentity, PurgeProject | null, string, PurgeCode | null]>([
    ['signed out', { authenticated: false, role: null }, project, 'shop', 'PURGE_NOT_AUTHENTICATED'],
    ['no pipeline role (inactive, or a partner)', { authenticated: true, role: null }, project, 'shop', 'PURGE_INACTIVE'],
    ['a cm', { authenticated: true, role: 'cm' }, project, 'shop', 'PURGE_NOT_OWNER'],
    ['a missing project', owner, null, 'shop', 'PURGE_NOT_FOUND'],
    ['a different case', owner, project, 'Shop', 'PURGE_SLUG_MISMATCH'],
    ['nothing typed', owner, project, '', 'PURGE_SLUG_MISMATCH'],
    ['spaces around the slug', owner, project, '  shop ', null],
  ])('a project: %s', (_name, who, target, typed, code) => {
    expect(predictProjectPurge(who, target, typed)).toEqual(code === null ? { ok: true, code: null } : { ok: false, code });
  });

  it.each<[PurgeBrief['status'] | null, PurgeCode | null]>([
    ['draft', null],
    ['signed', 'PURGE_BRIEF_NOT_DRAFT'],
    ['amended', 'PURGE_BRIEF_NOT_DRAFT'],
    [null, 'PURGE_NOT_FOUND'],
  ])('a brief %s', (status, code) => {
    expect(predictBriefPurge(owner, status === null ? null : { status })).toEqual(code === null ? { ok: true, code: null } : { ok: false, code });
    expect(predictBriefPurge({ authenticated: true, role: 'dev' }, status === null ? null : { status }).code).toBe('PURGE_NOT_OWNER');
  });

  it('holds deletion for the owner alone', () => {
    expect(PIPELINE_ROLES.filter(mayPurge)).toEqual(['owner']);
    expect(mayPurge(null)).toBe(false);
  });

  it('counts the seven lines, and a client deletion without the unlinked projects or the paid subset', () => {
    expect(DELETION_ROWS.map((r) => r.key)).toEqual(['briefs', 'brief_assets', 'brief_amendments', 'transitions', 'internal_tests', 'qa_reports', 'release_handoffs']);
    expect(countTotal({ briefs: 1, brief_assets: 2, brief_amendments: 3, transitions: 4, internal_tests: 5, qa_reports: 6, release_handoffs: 7 })).toBe(28);
    expect(clientCountTotal({ interactions: 1, files: 2, payments: 3, paid_payments: 2, change_orders: 4, projects_unlinked: 9 })).toBe(10);
  });
});
