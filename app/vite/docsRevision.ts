// The revision of the handbook copy compiled into the front end, fixed when
// it is built: the commit that last changed the copy (every clone has its
// history, CI's shallow one included), or a digest of its files where there
// is no history or the copy differs from it, so a build always names what it
// carries.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import type { Plugin } from 'vite';

/** The global the front end reads the revision from. */
export const DOCS_REVISION_GLOBAL = '__PLIM_DOCS_REVISION__';

const COMMIT = /^[0-9a-f]{40}$/;

function git(folder: string, args: string[]): string {
  return execFileSync('git', ['-C', folder, ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
}

/** The last commit that touched the folder, when the folder is exactly as committed. */
function lastCommit(folder: string): string | null {
  try {
    if (git(folder, ['status', '--porcelain', '--untracked-files=all', '--', '.']) !== '') return null;
    const sha = git(folder, ['log', '-1', '--format=%H', '--', '.']);
    return COMMIT.test(sha) ? sha : null;
  } catch {
    return null;
  }
}

function filesUnder(folder: string): string[] {
  return readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath, entry.name))
    .sort();
}

/** Forty hex digits over every file's path and bytes: the same copy, the same digest. */
export function contentDigest(folder: string): string {
  const hash = createHash('sha1');
  for (const file of filesUnder(folder)) {
    hash.update(relative(folder, file)).update('\0');
    hash.update(readFileSync(file)).update('\0');
  }
  return hash.digest('hex');
}

export function docsRevision(folder: string): string {
  return lastCommit(folder) ?? contentDigest(folder);
}

export function docsRevisionPlugin(folder: string): Plugin {
  return {
    name: 'plim-docs-revision',
    config: () => ({ define: { [DOCS_REVISION_GLOBAL]: JSON.stringify(docsRevision(folder)) } }),
  };
}
