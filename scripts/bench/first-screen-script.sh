#!/usr/bin/env bash
# The script the first screen loads: the entry chunk of the built front end
# and every chunk the page fetches with it (its module preloads), next to the
# lazy screen chunks that load only when their route is reached. The first
# screen's script should not grow as screens join. Goal: under 300 kB.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
dist="$root/app/dist"
[[ -f "$dist/index.html" ]] || (cd "$root/app" && npm run --silent build > /dev/null)
node - "$dist" <<'JS'
const fs = require('fs');
const path = require('path');
const dist = process.argv[2];
const html = fs.readFileSync(path.join(dist, 'index.html'), 'utf8');
const first = [...html.matchAll(/(?:src|href)="(\/assets\/[^"]+\.js)"/g)].map((m) => m[1]);
const size = (p) => fs.statSync(path.join(dist, p)).size;
const kB = (n) => (n / 1000).toFixed(1) + ' kB';
const entry = first[0];
const firstTotal = first.reduce((sum, p) => sum + size(p), 0);
const all = fs.readdirSync(path.join(dist, 'assets')).filter((f) => f.endsWith('.js')).map((f) => '/assets/' + f);
const lazy = all.filter((p) => !first.includes(p));
console.log(`first chunk (entry ${path.basename(entry)}): ${kB(size(entry))}`);
console.log(`first screen's script, entry and ${first.length - 1} preloaded chunks: ${kB(firstTotal)} (goal < 300 kB) ${firstTotal < 300_000 ? 'met' : 'NOT met'}`);
console.log(`lazy screen chunks: ${lazy.length}, ${kB(lazy.reduce((s, p) => s + size(p), 0))} in all`);
JS
