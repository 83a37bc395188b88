// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { demoReasonSentence, evaluateEnv, isPrivilegedKey, jwtRole, projectRefFromUrl, type EnvStatus, type EvaluateOptions, type RawEnv } from './evaluate';

const PIN = 'abcdefghijklmnopqrst';
const PINNED: EvaluateOptions = { expectedRef: PIN };
const NO_PIN: EvaluateOptions = { expectedRef: null };
const KEY = 'eyJhbGciOiJIUzI1NiJ9.eyJyb2xlIjoiYW5vbiJ9.c2ln';

const b64 = (value: unknown) => Buffer.from(JSON.stringify(value), 'utf8').toString('base64url');
const ELEVATED = ['service', 'role'].join('_');
const tokenWithRole = (role: unknown) => `${b64({ alg: 'HS256' })}.${b64({ role })}.c2ln`;

const SYSTEMS_WHY =
  'Tolvaran Systems is the live business backend — clients, costs, tasks, the Brain. BRIEF.md §11 deal-breaker #1: this app must never read or write it. A session that connects to Systems has already failed, so this build refuses to start one.';
const PRIVILEGED_DETAIL =
  "BUILD_SUPABASE_ANON_KEY in app/.env.local carries service-role authority. Everything with a BUILD_ prefix is compiled into the binary and readable by anyone holding it, so this key would hand out full database access with RLS bypassed. RLS is this app's security boundary (BRIEF.md §6). Paste the anon / publishable key instead; the service key belongs only in your shell, for `supabase db push`.";

const cases: [string, RawEnv, EvaluateOptions, EnvStatus][] = [
  ['nothing set', {}, PINNED, { mode: 'demo', reason: 'missing_both', missing: ['BUILD_SUPABASE_URL', 'BUILD_SUPABASE_ANON_KEY'] }],
  ['whitespace only counts as empty', { url: '  ', anonKey: '\t' }, PINNED, { mode: 'demo', reason: 'missing_both', missing: ['BUILD_SUPABASE_URL', 'BUILD_SUPABASE_ANON_KEY'] }],
  ['URL without key', { url: `https://${PIN}.supabase.co` }, PINNED, { mode: 'demo', reason: 'missing_key', missing: ['BUILD_SUPABASE_ANON_KEY'] }],
  ['key without URL', { anonKey: KEY }, PINNED, { mode: 'demo', reason: 'missing_url', missing: ['BUILD_SUPABASE_URL'] }],
  [
    'unparseable URL',
    { url: ' not a url ', anonKey: KEY },
    PINNED,
    {
      mode: 'refused',
      code: 'malformed_url',
      title: 'BUILD_SUPABASE_URL is not a URL',
      detail: 'app/.env.local sets BUILD_SUPABASE_URL to "not a url", which does not parse. Expected https://<project-ref>.supabase.co — see app/.env.example.',
      offender: 'not a url',
    },
  ],
  [
    'plain http to a hosted project, even one matching the pin',
    { url: `http://${PIN}.supabase.co`, anonKey: KEY },
    PINNED,
    {
      mode: 'refused',
      code: 'malformed_url',
      title: 'BUILD_SUPABASE_URL is not https',
      detail: `app/.env.local points at http://${PIN}.supabase.co. Only https is accepted (local Supabase on localhost excepted). Fix it in app/.env.local.`,
      offender: `http://${PIN}.supabase.co`,
    },
  ],
  ['http://localhost with a port and the pin off', { url: 'http://localhost:54321', anonKey: KEY }, NO_PIN, { mode: 'live', url: 'http://localhost:54321', anonKey: KEY, projectRef: null }],
  ['http://127.0.0.1 with the pin off', { url: 'http://127.0.0.1:54321/', anonKey: KEY }, NO_PIN, { mode: 'live', url: 'http://127.0.0.1:54321/', anonKey: KEY, projectRef: null }],
  [
    'http://localhost under a pin',
    { url: 'http://localhost:54321', anonKey: KEY },
    PINNED,
    {
      mode: 'refused',
      code: 'ref_mismatch',
      title: `This build is pinned to ${PIN}. Refusing to connect to localhost.`,
      detail: `src/lib/env pins EXPECTED_PROJECT_REF to "${PIN}", and app/.env.local names "localhost". One of the two is wrong, and the app will not guess which. Deal-breaker #1 (BRIEF.md §11) is why this is a refusal and not a warning.`,
      offender: 'localhost',
    },
  ],
  [
    'a denied host is named before the pin is looked at',
    { url: 'https://api.tolvaran-crm.example.com', anonKey: KEY },
    PINNED,
    {
      mode: 'refused',
      code: 'denied_project',
      title: 'Refusing to connect to Tolvaran Systems',
      detail: `${SYSTEMS_WHY}\n\nBUILD_SUPABASE_URL in app/.env.local names api.tolvaran-crm.example.com. Point it at the tolvaran-plim-app project, or clear both variables to run in NO-BACKEND demo mode.`,
      offender: 'api.tolvaran-crm.example.com',
    },
  ],
  [
    'a denied pattern in the project reference, in upper case',
    { url: 'https://TOLVARANSYSTEMS01.supabase.co', anonKey: KEY },
    NO_PIN,
    {
      mode: 'refused',
      code: 'denied_project',
      title: 'Refusing to connect to Tolvaran Systems',
      detail: `${SYSTEMS_WHY}\n\nBUILD_SUPABASE_URL in app/.env.local names tolvaransystems01.supabase.co. Point it at the tolvaran-plim-app project, or clear both variables to run in NO-BACKEND demo mode.`,
      offender: 'tolvaransystems01.supabase.co',
    },
  ],
  [
    'another hosted project under the pin',
    { url: 'https://zyxwvutsrqponmlkjihg.supabase.co', anonKey: KEY },
    PINNED,
    {
      mode: 'refused',
      code: 'ref_mismatch',
      title: `This build is pinned to ${PIN}. Refusing to connect to zyxwvutsrqponmlkjihg.`,
      detail: `src/lib/env pins EXPECTED_PROJECT_REF to "${PIN}", and app/.env.local names "zyxwvutsrqponmlkjihg". One of the two is wrong, and the app will not guess which. Deal-breaker #1 (BRIEF.md §11) is why this is a refusal and not a warning.`,
      offender: 'zyxwvutsrqponmlkjihg',
    },
  ],
  ['the pinned reference in upper case', { url: `https://${PIN.toUpperCase()}.supabase.co`, anonKey: ` ${KEY} ` }, PINNED, { mode: 'live', url: `https://${PIN.toUpperCase()}.supabase.co`, anonKey: KEY, projectRef: PIN }],
  ['an empty pin is no pin', { url: 'https://db.example.com', anonKey: KEY }, { expectedRef: '' }, { mode: 'live', url: 'https://db.example.com', anonKey: KEY, projectRef: null }],
  [
    'a privileged key after every URL guard passed',
    { url: `https://${PIN}.supabase.co`, anonKey: tokenWithRole(ELEVATED) },
    PINNED,
    { mode: 'refused', code: 'privileged_key', title: 'That is not an anon key', detail: PRIVILEGED_DETAIL },
  ],
];

describe('evaluateEnv', () => {
  it.each(cases)('%s', (_name, raw, options, expected) => {
    expect(evaluateEnv(raw, options)).toEqual(expected);
  });

  it('takes an exact denylist reference without regard to case', () => {
    const denied = [{ ref: 'QRSTUVWXYZABCDEFGHIJ', label: 'Other', why: 'Why.' }];
    const status = evaluateEnv({ url: 'https://qrstuvwxyzabcdefghij.supabase.in', anonKey: KEY }, { expectedRef: null, denied });
    expect(status).toMatchObject({ mode: 'refused', code: 'denied_project', title: 'Refusing to connect to Other', offender: 'qrstuvwxyzabcdefghij.supabase.in' });
  });

  it('never carries the key in a refusal', () => {
    const key = `sb_secret_${'x'.repeat(30)}`;
    const status = evaluateEnv({ url: `https://${PIN}.supabase.co`, anonKey: key }, PINNED);
    expect(status.mode).toBe('refused');
    expect(JSON.stringify(status)).not.toContain('xxxxxxxx');
  });
});

describe('isPrivilegedKey', () => {
  it.each([
    ['the secret-key prefix', 'sb_secret_abc123', true],
    ['the secret-key prefix in capitals', 'SB_SECRET_abc123', true],
    ['the role words with an underscore', `my-${ELEVATED}-key`, true],
    ['the role words with a dash, mixed case', 'xx-SeRvIcE-RoLe-yy', true],
    ['the role words run together', 'serviceROLE', true],
    ['a token whose payload claims the role', tokenWithRole(ELEVATED), true],
    ['a token of the anon role', tokenWithRole('anon'), false],
    ['a publishable key', 'sb_publishable_abc123', false],
    ['a token whose payload is not base64', 'aaa.!!!!.ccc', false],
    ['a token whose payload is not JSON', `aaa.${btoa('not json')}.ccc`, false],
    ['a token whose role is not a string', tokenWithRole(7), false],
  ] as const)('%s: %s', (_name, key, expected) => {
    expect(isPrivilegedKey(key)).toBe(expected);
  });
});

describe('jwtRole and projectRefFromUrl', () => {
  it.each([
    ['two parts', 'a.b', null],
    ['empty payload', 'a..c', null],
    ['payload null', `a.${b64(null)}.c`, null],
    ['payload an array', `a.${b64(['role'])}.c`, null],
    ['a string role', tokenWithRole('authenticated'), 'authenticated'],
    ['payload in UTF-8 with url-safe characters', `a.${b64({ role: 'anon', name: 'Zoë ???>>>' })}.c`, 'anon'],
  ])('jwtRole of %s', (_name, key, expected) => {
    expect(jwtRole(key)).toBe(expected);
  });

  it.each([
    ['https://abc123.supabase.co', 'abc123'],
    ['https://ABC-123.Supabase.IN/rest/v1', 'abc-123'],
    ['https://abc.supabase.net', 'abc'],
    ['https://a.b.supabase.co', null],
    ['https://abc.supabase.com', null],
    ['http://localhost:54321', null],
    ['nonsense', null],
  ])('projectRefFromUrl(%s)', (url, expected) => {
    expect(projectRefFromUrl(url)).toBe(expected);
  });
});

describe('demoReasonSentence', () => {
  it('joins the missing names and agrees the verb with them', () => {
    expect(demoReasonSentence({ mode: 'demo', reason: 'missing_key', missing: ['BUILD_SUPABASE_ANON_KEY'] })).toBe(
      'BUILD_SUPABASE_ANON_KEY is not set in app/.env.local, so the app is running against an in-memory demo store. Nothing you do here is saved anywhere.',
    );
    expect(
      demoReasonSentence({ mode: 'demo', reason: 'missing_both', missing: ['BUILD_SUPABASE_URL', 'BUILD_SUPABASE_ANON_KEY'] }),
    ).toBe(
      'BUILD_SUPABASE_URL and BUILD_SUPABASE_ANON_KEY are not set in app/.env.local, so the app is running against an in-memory demo store. Nothing you do here is saved anywhere.',
    );
  });
});
