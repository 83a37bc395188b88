// The rail's one line on which version of the Plim is on screen.
import type { Freshness, RepoHead } from './types';

export function freshness(head: RepoHead): Freshness {
  const branch = head.branch ?? 'HEAD';
  const sha = head.shortSha ?? '???????';
  switch (head.source) {
    case 'LOOSE_REF':
    case 'PACKED_REF':
      return {
        label: `${branch} @ ${sha}`,
        detail: `You are reading the Plim at commit ${sha} of ${branch}. Pull the repo to see anything merged since.`,
        tone: 'neutral',
      };
    case 'DETACHED':
      return {
        label: `detached @ ${sha}`,
        detail:
          'The clone is on a detached HEAD — this is a specific commit, not a branch, so it will not move when the Plim is updated.',
        tone: 'warn',
      };
    case 'UNBORN':
      return {
        label: `${branch} @ no commits`,
        detail:
          'The branch exists but has no commit yet, so there is no version to name. The documents below are whatever is on disk.',
        tone: 'warn',
      };
    case 'UNREADABLE':
      return {
        label: 'version unknown',
        detail: 'The clone’s .git could not be read, so the Library cannot tell you which commit of the Plim you are looking at.',
        tone: 'warn',
      };
    case 'BUNDLED': {
      const bundled = head.shortSha ?? 'unknown';
      return {
        label: `bundled at ${bundled}`,
        detail: `No Plim repo is connected, so this is the copy of the docs bundled into this build at commit ${bundled}. Set a repo path in Settings → Developer to read your team's live commit instead.`,
        tone: 'neutral',
      };
    }
  }
}
