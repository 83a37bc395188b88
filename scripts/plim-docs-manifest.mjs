#!/usr/bin/env node
// Writes app/src/plim-docs/manifest.json from the copied handbook files: how
// many documents and bytes the built-in copy holds, and the commit of the
// Plim repository it was copied at when the copy step records one
// (PLIM_DOCS_SHA); otherwise "unknown", and the front end's build names the
// copy by its own revision instead (app/vite/docsRevision.ts).
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', 'app', 'src', 'plim-docs');

function sizes(folder) {
  const files = readdirSync(folder).filter((name) => name.endsWith('.md'));
  return { count: files.length, bytes: files.reduce((sum, name) => sum + readFileSync(join(folder, name)).length, 0) };
}

const sha = process.env.PLIM_DOCS_SHA ?? '';
const known = /^[0-9a-f]{40}$/i.test(sha);
const docs = sizes(join(root, 'docs'));
const skill = sizes(join(root, 'skills', 'tr-brief'));
const manifest = {
  sha: known ? sha : 'unknown',
  shortSha: known ? sha.slice(0, 7) : 'unknown',
  fileCount: docs.count,
  bytes: docs.bytes,
  skillCount: skill.count,
  skillBytes: skill.bytes,
};
writeFileSync(join(root, 'manifest.json'), `${JSON.stringify(manifest, null, 2)}\n`);
console.log(JSON.stringify(manifest));
