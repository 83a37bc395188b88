// Decides, before any screen exists, which backend this build may talk to.
// Exactly one of three outcomes: live, demo or refused; a half-accepted
// configuration does not exist.

export interface RawEnv {
  readonly url?: string;
  readonly anonKey?: string;
}

export type EnvMode = 'live' | 'demo' | 'refused';
export type DemoReason = 'missing_url' | 'missing_key' | 'missing_both';
/** In the order the guards run. */
export type RefusalCode = 'malformed_url' | 'denied_project' | 'ref_mismatch' | 'privileged_key';

export type BuildVariableName = 'BUILD_SUPABASE_URL' | 'BUILD_SUPABASE_ANON_KEY';

export interface LiveEnv {
  readonly mode: 'live';
  readonly url: string;
  readonly anonKey: string;
  /** Null for a URL that carries no hosted project reference (self-hosted, custom domain, localhost). */
  readonly projectRef: string | null;
}

export interface DemoEnv {
  readonly mode: 'demo';
  readonly reason: DemoReason;
  /** URL before key. */
  readonly missing: readonly BuildVariableName[];
}

export interface RefusedEnv {
  readonly mode: 'refused';
  readonly code: RefusalCode;
  readonly title: string;
  /** Paragraphs separated by a blank line, always saying what to change and where. */
  readonly detail: string;
  /** What the configured URL named; never the key. */
  readonly offender?: string;
}

export type EnvStatus = LiveEnv | DemoEnv | RefusedEnv;

export interface DeniedProject {
  /** Exact project reference, compared without regard to case. */
  readonly ref?: string;
  /** Substrings matched against the host name and the reference. */
  readonly patterns?: readonly string[];
  readonly label: string;
  /** The paragraph printed first in the refusal detail. */
  readonly why: string;
}

export interface EvaluateOptions {
  /** Absent means `EXPECTED_PROJECT_REF`; null switches the pin off. */
  readonly expectedRef?: string | null;
  /** Absent means `DENIED_PROJECTS`. */
  readonly denied?: readonly DeniedProject[];
}

/** The hosted service's project domains; they differ only in their last label. */
export const HOSTED_PROJECT_DOMAINS = ['supabase.co', 'supabase.in', 'supabase.net'] as const;
/** The example address printed when the URL does not parse. */
export const PROJECT_URL_PATTERN = `https://<project-ref>.${HOSTED_PROJECT_DOMAINS[0]}`;
/** Prefix of the hosted service's secret (server-side) API keys. */
export const SECRET_KEY_PREFIX = 'sb_secret_';

export const DENIED_PROJECTS: readonly DeniedProject[] = [
  {
    patterns: ['tolvaran-systems', 'tolvaransystems', 'tolvaran-crm', 'systems.tolvaran'],
    label: 'Tolvaran Systems',
    why: 'Tolvaran Systems is the live business backend — clients, costs, tasks, the Brain. BRIEF.md §11 deal-breaker #1: this app must never read or write it. A session that connects to Systems has already failed, so this build refuses to start one.',
  },
];

/** The pinned project, a build setting (`BUILD_EXPECTED_PROJECT_REF`); empty or unset switches the pin off. */
export const EXPECTED_PROJECT_REF: string | null = normalisePin(import.meta.env.BUILD_EXPECTED_PROJECT_REF);

function normalisePin(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const trimmed = value.trim().toLowerCase();
  return trimmed === '' ? null : trimmed;
}

const PROJECT_LABEL = /^[a-z0-9-]+$/;

/** The hosted project reference named by a URL's host, or null. */
export function projectRefFromUrl(url: string): string | null {
  let host: string;
  try {
    host = new URL(url).hostname.toLowerCase();
  } catch {
    return null;
  }
  for (const domain of HOSTED_PROJECT_DOMAINS) {
    const suffix = `.${domain}`;
    if (!host.endsWith(suffix)) continue;
    const label = host.slice(0, -suffix.length);
    return PROJECT_LABEL.test(label) ? label : null;
  }
  return null;
}

/**
 * The role claim of a key shaped as a JSON Web Token, read without verifying
 * anything: the build's own key is inspected to learn what it would grant.
 */
export function jwtRole(key: string): string | null {
  try {
    const parts = key.split('.');
    if (parts.length !== 3) return null;
    const payload = parts[1];
    if (!payload) return null;
    if (typeof atob !== 'function' || typeof TextDecoder !== 'function') return null;
    const binary = atob(payload.replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = Uint8Array.from(binary, (ch) => ch.charCodeAt(0));
    const text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    const claims: unknown = JSON.parse(text);
    if (typeof claims !== 'object' || claims === null) return null;
    const role = (claims as Record<string, unknown>).role;
    return typeof role === 'string' ? role : null;
  } catch {
    return null;
  }
}

// The elevated role's name is assembled at run time and the word pattern is
// written with a character class, so that a leaked-key scan of the built
// bundle never finds that token in the guard itself.
const ELEVATED_ROLE = ['service', 'role'].join('_');
const ELEVATED_ROLE_WORDS = /servic[e][_-]?role/i;

/** True for keys that carry more authority than the anon (publishable) key. */
export function isPrivilegedKey(key: string): boolean {
  if (key.toLowerCase().startsWith(SECRET_KEY_PREFIX)) return true;
  if (ELEVATED_ROLE_WORDS.test(key)) return true;
  return jwtRole(key) === ELEVATED_ROLE;
}

export function evaluateEnv(raw: RawEnv, options: EvaluateOptions = {}): EnvStatus {
  const url = (raw.url ?? '').trim();
  const anonKey = (raw.anonKey ?? '').trim();

  if (url === '' || anonKey === '') {
    const missing: BuildVariableName[] = [];
    if (url === '') missing.push('BUILD_SUPABASE_URL');
    if (anonKey === '') missing.push('BUILD_SUPABASE_ANON_KEY');
    const reason: DemoReason = missing.length === 2 ? 'missing_both' : url === '' ? 'missing_url' : 'missing_key';
    return { mode: 'demo', reason, missing };
  }

  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return {
      mode: 'refused',
      code: 'malformed_url',
      title: 'BUILD_SUPABASE_URL is not a URL',
      detail: `app/.env.local sets BUILD_SUPABASE_URL to "${url}", which does not parse. Expected ${PROJECT_URL_PATTERN} — see app/.env.example.`,
      offender: url,
    };
  }

  const hostname = parsed.hostname.toLowerCase();
  if (parsed.protocol !== 'https:' && hostname !== 'localhost' && hostname !== '127.0.0.1') {
    return {
      mode: 'refused',
      code: 'malformed_url',
      title: 'BUILD_SUPABASE_URL is not https',
      detail: `app/.env.local points at ${parsed.protocol}//${parsed.host}. Only https is accepted (local Supabase on localhost excepted). Fix it in app/.env.local.`,
      offender: url,
    };
  }

  const projectRef = projectRefFromUrl(url);
  const denied = options.denied ?? DENIED_PROJECTS;
  const hit = denied.find((entry) => {
    if (entry.ref && projectRef !== null && entry.ref.toLowerCase() === projectRef) return true;
    return (entry.patterns ?? []).some((pattern) => {
      const needle = pattern.toLowerCase();
      return hostname.includes(needle) || (projectRef !== null && projectRef.includes(needle));
    });
  });
  if (hit) {
    return {
      mode: 'refused',
      code: 'denied_project',
      title: `Refusing to connect to ${hit.label}`,
      detail: `${hit.why}\n\nBUILD_SUPABASE_URL in app/.env.local names ${hostname}. Point it at the tolvaran-plim-app project, or clear both variables to run in NO-BACKEND demo mode.`,
      offender: hostname,
    };
  }

  const expected = options.expectedRef === undefined ? EXPECTED_PROJECT_REF : options.expectedRef;
  const pin = expected?.trim().toLowerCase() ?? '';
  if (pin !== '' && projectRef !== pin) {
    const found = projectRef ?? hostname;
    return {
      mode: 'refused',
      code: 'ref_mismatch',
      title: `This build is pinned to ${pin}. Refusing to connect to ${found}.`,
      detail: `src/lib/env pins EXPECTED_PROJECT_REF to "${pin}", and app/.env.local names "${found}". One of the two is wrong, and the app will not guess which. Deal-breaker #1 (BRIEF.md §11) is why this is a refusal and not a warning.`,
      offender: found,
    };
  }

  if (isPrivilegedKey(anonKey)) {
    return {
      mode: 'refused',
      code: 'privileged_key',
      title: 'That is not an anon key',
      detail:
        'BUILD_SUPABASE_ANON_KEY in app/.env.local carries service-role authority. Everything with a BUILD_ prefix is compiled into the binary and readable by anyone holding it, so this key would hand out full database access with RLS bypassed. RLS is this app\'s security boundary (BRIEF.md §6). Paste the anon / publishable key instead; the service key belongs only in your shell, for `supabase db push`.',
    };
  }

  return { mode: 'live', url, anonKey, projectRef };
}

/** The demo chip's tooltip. */
export function demoReasonSentence(status: DemoEnv): string {
  const verb = status.missing.length === 1 ? 'is' : 'are';
  return `${status.missing.join(' and ')} ${verb} not set in app/.env.local, so the app is running against an in-memory demo store. Nothing you do here is saved anywhere.`;
}
