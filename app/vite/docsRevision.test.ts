// @vitest-environment node
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { contentDigest, docsRevision } from './docsRevision';

let root: string;
let copy: string;
const git = (...args: string[]) =>
  execFileSync('git', ['-C', root, '-c', 'user.name=t', '-c', 'user.email=t@example.com', ...args], { encoding: 'utf8' }).trim();

beforeEach(() => {
  root = mkdtempSync(join(tmpdir(), 'plim-docs-revision-'));
  copy = join(root, 'plim-docs');
  mkdirSync(join(copy, 'docs'), { recursive: true });
  writeFileSync(join(copy, 'docs', '00-start-here.md'), '# Start here\n');
  writeFileSync(join(root, 'other.txt'), 'outside the copy\n');
  // A temporary folder may itself sit inside somebody's checkout.
  process.env.GIT_CEILING_DIRECTORIES = tmpdir();
});
afterEach(() => {
  delete process.env.GIT_CEILING_DIRECTORIES;
  rmSync(root, { recursive: true, force: true });
});

describe('docsRevision', () => {
  it('names the commit that last changed the copy, not a later one elsewhere', () => {
    git('init', '-q');
    git('add', '.');
    git('commit', '-qm', 'handbook');
    const handbook = git('rev-parse', 'HEAD');
    writeFileSync(join(root, 'other.txt'), 'changed\n');
    git('commit', '-qam', 'elsewhere');
    expect(docsRevision(copy)).toBe(handbook);
  });

  it('falls back to a digest of the files without history, or with the copy changed since its commit', () => {
    const bare = docsRevision(copy);
    expect(bare).toMatch(/^[0-9a-f]{40}$/);
    expect(bare).toBe(contentDigest(copy));

    git('init', '-q');
    git('add', '.');
    git('commit', '-qm', 'handbook');
    writeFileSync(join(copy, 'docs', '01-build-workflow.md'), '# Build\n');
    const edited = docsRevision(copy);
    expect(edited).toBe(contentDigest(copy));
    expect(edited).not.toBe(bare);
  });

  it('gives one digest per content: the same bytes, the same digest; a moved file, another', () => {
    const first = contentDigest(copy);
    expect(contentDigest(copy)).toBe(first);
    mkdirSync(join(copy, 'skills'));
    execFileSync('mv', [join(copy, 'docs', '00-start-here.md'), join(copy, 'skills', '00-start-here.md')]);
    expect(contentDigest(copy)).not.toBe(first);
  });
});
