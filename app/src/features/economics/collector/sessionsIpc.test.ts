// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { sessionsDirKey, toSessionsIpcError } from './sessionsIpc';

const FALLBACK = 'The sessions folder could not be read, and the failure did not say why: ';

describe('toSessionsIpcError', () => {
  it.each<[string, unknown, { code: string; message: string }]>([
    ['an error record keeps its code and message', { code: 'IS_PROJECTS_ROOT', message: 'Pick one inside.' }, { code: 'IS_PROJECTS_ROOT', message: 'Pick one inside.' }],
    ['a record without a message says its code', { code: 'READ_FAILED' }, { code: 'READ_FAILED', message: 'READ_FAILED' }],
    ['a record with an empty message says its code', { code: 'READ_FAILED', message: '' }, { code: 'READ_FAILED', message: 'READ_FAILED' }],
    ['a record whose message is not text says its code', { code: 'X', message: 4 }, { code: 'X', message: 'X' }],
    ['a shell refusal in plain text', 'missing field `dir`', { code: 'IPC_FAILED', message: `${FALLBACK}missing field \`dir\`` }],
    ['a thrown error', new Error('bridge gone'), { code: 'IPC_FAILED', message: `${FALLBACK}bridge gone` }],
    ['a record whose code is not text, in its JSON form', { code: 7 }, { code: 'IPC_FAILED', message: `${FALLBACK}{"code":7}` }],
    ['nothing at all', undefined, { code: 'IPC_FAILED', message: `${FALLBACK}undefined` }],
  ])('%s', (_label, thrown, expected) => {
    expect(toSessionsIpcError(thrown)).toEqual(expected);
  });

  it('keys the binding per project', () => {
    expect(sessionsDirKey('p-1')).toBe('claude_sessions_dir:p-1');
  });
});
