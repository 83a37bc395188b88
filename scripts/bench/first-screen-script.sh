#!/usr/bin/env bash
# The script the first screen loads, from a build of the front end with its
# manifest (in a folder of its own, so app/dist stays the shipped build):
# the entry chunk with its module preloads, then the backend chunks boot
# loads before the router mounts (the demo store or the hosted client, only
# the one the build runs on) and the chunks of the screen a cold start opens
# on (the board), which boot fetches alongside; then the lazy chunks that
# load only when their screen or panel is reached. Goal: the first chunk
# under 300 kB.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$root/app" && npx vite build --manifest --outDir "$out" --emptyOutDir > /dev/null 2>&1) \
  || { echo "front-end build failed: run 'cd app && npm run build' to see why"; exit 1; }
node - "$out" <<'JS'
const fs = require('fs');
const path = require('path');
const dist = process.argv[2];
const manifest = JSON.parse(fs.readFileSync(path.join(dist, '.vite/manifest.json'), 'utf8'));
const size = (file) => fs.statSync(path.join(dist, file)).size;
const kB = (n) => (n / 1000).toFixed(1) + ' kB';
// A chunk and every chunk it imports statically, as a set of file names; a
// key the manifest lacks (a module moved or renamed) stops the measurement.
const closure = (key, seen = new Set()) => {
  const chunk = manifest[key];
  if (!chunk) throw new Error(`no chunk for ${key}`);
  if (seen.has(chunk.file)) return seen;
  seen.add(chunk.file);
  for (const dep of chunk.imports ?? []) closure(dep, seen);
  return seen;
};
const total = (files) => [...files].reduce((sum, f) => sum + size(f), 0);
const entry = manifest['index.html'];
const first = closure('index.html');
const firstBytes = total(first);
const backend = (key) => [...closure(key)].filter((f) => !first.has(f));
const demo = backend('src/lib/demo/client.ts');
const live = backend('src/lib/supabase/live-client.ts');
// The board: where a cold start's `/` lands, fetched at boot with the backend.
const board = [...closure('src/features/pipeline/PipelineBoard.tsx')].filter((f) => !first.has(f));
const boardDemo = board.filter((f) => !demo.includes(f));
const boardLive = board.filter((f) => !live.includes(f));
const booted = new Set([...first, ...demo, ...live, ...board]);
const lazy = Object.values(manifest).map((c) => c.file).filter((f) => f.endsWith('.js') && !booted.has(f));
const line = (label, bytes, note = '') => console.log(`${label.padEnd(44)} ${kB(bytes).padStart(10)}${note}`);
line(`first chunk (${path.basename(entry.file)})`, size(entry.file));
line(`first chunk and ${first.size - 1} preloaded`, firstBytes, `   goal < 300 kB: ${firstBytes < 300_000 ? 'met' : 'NOT met'}`);
line(`+ demo store loaded at boot (${demo.length} chunks)`, total(demo));
line(`+ hosted client loaded at boot (${live.length} chunks)`, total(live));
line(`+ the board, fetched at boot (${board.length} chunks)`, total(board));
line("first screen's script, demo build", firstBytes + total(demo) + total(boardDemo));
line("first screen's script, hosted build", firstBytes + total(live) + total(boardLive));
line(`lazy chunks (${new Set(lazy).size}, screens and panels)`, total(new Set(lazy)));
JS
