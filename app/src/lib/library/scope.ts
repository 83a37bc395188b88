// Widening the page's read access to a Plim clone for the rest of the run.
import { GRANT_REPO_SCOPE_COMMAND, callPlimLib } from './invoke';
import type { PlimLibResult, RepoValidation } from './types';

/**
 * Asks the native side to check the folder and, when it is a clone, to let
 * the page read it and everything beneath it. A refusal changes no access.
 */
export function grantRepoScope(path: string): Promise<PlimLibResult<RepoValidation>> {
  return callPlimLib<RepoValidation>(GRANT_REPO_SCOPE_COMMAND, { path });
}
