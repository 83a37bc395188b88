// GitHub's hosts as the page names them.
export const GITHUB_WEB_HOST = 'github.com';
/** The one image host the page may load (avatars), https only. */
export const GITHUB_AVATAR_HOST = 'avatars.githubusercontent.com';

export function isGithubAvatarUrl(url: string): boolean {
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'https:' && parsed.hostname === GITHUB_AVATAR_HOST && parsed.port === '';
  } catch {
    return false;
  }
}
