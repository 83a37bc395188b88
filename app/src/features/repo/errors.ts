// The house sentences for the git codes a person can act on.
import type { GitError } from './wire';

export interface GitErrorNote {
  code: string;
  detail: string;
}

const DETAILS: Readonly<Record<string, string>> = {
  REMOTE_MISMATCH:
    "That folder is a git repo, but its origin points at a different remote than this project's. Pick the clone whose origin matches, or fix the remote in a terminal.",
  INSIDE_PLIM_REPO:
    'That folder is inside the Tolvaran Plim repo. The Repository tab binds a client project, not the Plim clone the app reads its docs from — pick the client project instead.',
  NOT_A_REPO:
    'That folder is not a git repository. Clone the project first, or pick the folder that already holds its clone.',
  DIRTY_WORKTREE:
    'There are uncommitted tracked changes. Commit them here, or stash them in a terminal first, then switch branches.',
  MERGE_CONFLICT:
    'The pull could not fast-forward — your branch and the remote have diverged. Do this one in a terminal, where you can resolve the merge.',
  EMPTY_COMMIT: 'Nothing was selected to commit. Tick at least one changed file first.',
  NO_REMOTE: 'This repository has no remote to push to or pull from. Add one in a terminal first.',
  AUTH_FAILED:
    'GitHub refused this machine’s credentials — reconnect GitHub in Settings. If the account is connected, it may not have write access to this repository.',
  NOT_GITHUB: "This repository's remote is not on GitHub, so there is no pull-request page to open.",
  DETACHED_HEAD: 'The repository is on a detached HEAD, not a branch. Check out a branch in a terminal first.',
  GIT_NOT_FOUND: 'git is not installed, or not on the app’s PATH. Install git, then reopen this tab.',
};

export function describeGitError(error: GitError): GitErrorNote {
  return { code: error.code, detail: Object.hasOwn(DETAILS, error.code) ? DETAILS[error.code] : error.message };
}
