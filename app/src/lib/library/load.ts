// One load of the Library: the configured clone, or the built-in copy when
// none is set. Never throws for a refusal; the state says what happened.
import { PLIM_REPO_PATH_KEY, getSettingsStorage } from '@/lib/settings';
import { isDesktopShell } from '@/lib/shell';
import { bundledIndex } from './bundled';
import { NOT_IN_SHELL_ERROR, indexPlimRepo } from './invoke';
import { buildNav } from './nav';
import { grantRepoScope } from './scope';
import { buildSearchIndex } from './search';
import { BUNDLED_PATH, type LibraryState, type RepoIndex } from './types';

export async function configuredRepoPath(): Promise<string | null> {
  const stored = await getSettingsStorage().get(PLIM_REPO_PATH_KEY);
  const path = stored?.trim() ?? '';
  return path === '' ? null : path;
}

function ready(path: string, index: RepoIndex): LibraryState {
  return { status: 'ready', path, index, nav: buildNav(index.entries), search: buildSearchIndex(index.entries) };
}

export async function loadLibrary(): Promise<LibraryState> {
  const path = await configuredRepoPath();
  if (path === null) return ready(BUNDLED_PATH, bundledIndex);
  if (!isDesktopShell()) return { status: 'unavailable', path, error: NOT_IN_SHELL_ERROR };
  // Granted on every load, so a path set while the app runs gets its scope.
  const granted = await grantRepoScope(path);
  if (!granted.ok) return { status: 'invalid', path, error: granted.error };
  const indexed = await indexPlimRepo(path);
  if (!indexed.ok) return { status: 'invalid', path, error: indexed.error };
  return ready(path, indexed.value);
}
