// The addresses the team screen sends people to, and the one way it opens
// an address outside the application.
import { ENV, EXPECTED_PROJECT_REF, isLiveMode } from '@/lib/env';
import { opener } from '@/lib/shell';

const DASHBOARD = 'https://supabase.com/dashboard';

/** The organisation on GitHub whose people page ends a leaver's push access; a build setting. */
export const GITHUB_ORGANISATION: string = (import.meta.env.BUILD_GITHUB_ORG ?? '').trim() || 'tolvaran';

export const GITHUB_PEOPLE_URL = `https://github.com/orgs/${encodeURIComponent(GITHUB_ORGANISATION)}/people`;

/**
 * The pinned project's user list, where accounts are made. A build without a
 * pin names the project it connects to; one that names neither (the demo
 * store) opens the dashboard's project list, one click short of it.
 */
export function supabaseUsersUrl(pinned: string | null, connected: string | null): string {
  const ref = pinned ?? connected;
  return ref ? `${DASHBOARD}/project/${encodeURIComponent(ref)}/auth/users` : `${DASHBOARD}/projects`;
}

export const SUPABASE_USERS_URL = supabaseUsersUrl(EXPECTED_PROJECT_REF, isLiveMode(ENV) ? ENV.projectRef : null);

/** The library document holding the studio's secret-rotation standard. */
export const SECRET_ROTATION_HREF = '#/library/docs/08-prelaunch-hardening.md';

/** "github.com/orgs/…/people": the address as a person reads it. */
export function withoutScheme(url: string): string {
  return url.replace(/^https?:\/\//, '');
}

/**
 * Through the shell's opener (the system browser; it takes only http, https,
 * mailto and tel); outside the shell, or when the opener fails, a new window
 * that can neither reach back into this page nor tell the site where it came from.
 */
export async function openExternal(url: string): Promise<void> {
  try {
    await opener.openUrl(url);
  } catch {
    window.open(url, '_blank', 'noopener,noreferrer');
  }
}
