// The one place the signing web app's address is formed.

const DEFAULT_SIGNING_BASE_URL = 'https://sign.tolvaran.studio/a/';

/** The base with exactly one trailing "/"; unset or blank is the built-in default. */
export function signingBaseFrom(setting: string | undefined): string {
  const trimmed = (setting ?? '').trim();
  if (trimmed === '') return DEFAULT_SIGNING_BASE_URL;
  return `${trimmed.replace(/\/+$/, '')}/`;
}

/** Scheme, host and port of a base; a base that does not parse falls back to the default's origin. */
export function signingOriginOf(base: string): string {
  try {
    return new URL(base).origin;
  } catch {
    return new URL(DEFAULT_SIGNING_BASE_URL).origin;
  }
}

export const SIGNING_BASE_URL = signingBaseFrom(import.meta.env.BUILD_SIGNING_BASE_URL);
export const SIGNING_ORIGIN = signingOriginOf(SIGNING_BASE_URL);

export function signingLink(token: string): string {
  return SIGNING_BASE_URL + encodeURIComponent(token);
}
