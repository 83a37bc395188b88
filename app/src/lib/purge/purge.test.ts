import { describe, expect, it } from 'vitest';
import { parsePurgeCode, purgeRefusalSentence } from './index';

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
