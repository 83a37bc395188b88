// Ranks generated commands the way the palette does on every keystroke and
// reports the time per keystroke. The ranking module is bundled from the
// application's own source, so the figure is of the code that ships.
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const appDir = path.resolve(process.argv[2] ?? 'app');
const COMMANDS = 5000;
const ROUNDS = 20;

async function loadRanking() {
  const { build } = await import(pathToFileURL(path.join(appDir, 'node_modules/vite/dist/node/index.js')).href);
  const outDir = mkdtempSync(path.join(tmpdir(), 'plim-bench-'));
  try {
    await build({
      configFile: false,
      logLevel: 'silent',
      build: {
        outDir,
        minify: false,
        lib: { entry: path.join(appDir, 'src/features/palette/ranking.ts'), formats: ['es'], fileName: () => 'ranking.mjs' },
      },
    });
    return await import(pathToFileURL(path.join(outDir, 'ranking.mjs')).href);
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

// A seeded generator, so every run ranks the same list.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const WORDS = ['harbour', 'olive', 'bistro', 'website', 'kiosk', 'booking', 'app', 'studio', 'ledger', 'portal', 'launch', 'north', 'river', 'cedar', 'atlas', 'orbit', 'lumen', 'signal', 'meadow', 'copper', 'garden', 'shop', 'clinic', 'school', 'rebrand', 'mobile', 'dashboard', 'checkout', 'migration', 'audit'];
const CLIENTS = ['Acme Ltd', 'Blue Lake', 'Olive Row Bistro', 'Northwind', 'Cedar & Sons', 'Atlas Health', 'Meadow School', 'Copper Street'];
const GROUPS = ['Projects', 'Clients', 'Briefs', 'Contracts', 'Costs', 'Team', 'Knowledge base'];
const STATUSES = ['draft', 'signed', 'superseded'];

function generate(n) {
  const rnd = random(22);
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const title = () => {
    const words = Array.from({ length: 2 + Math.floor(rnd() * 3) }, () => pick(WORDS));
    words[0] = words[0][0].toUpperCase() + words[0].slice(1);
    return words.join(' ');
  };
  return Array.from({ length: n }, (_, i) => {
    const client = pick(CLIENTS);
    const group = pick(GROUPS);
    const stage = 1 + Math.floor(rnd() * 7);
    return {
      id: `${group.toLowerCase()}:${i}`,
      kind: 'navigate',
      group,
      title: title(),
      subtitle: group === 'Briefs' ? `${client} · v1.${i % 9} · ${pick(STATUSES)}` : `${client} · stage ${stage}`,
      keywords: [client, `stage ${stage}`, pick(WORDS), pick(STATUSES)],
      icon: 'branch',
      target: { to: '/projects/$projectId', params: { projectId: String(i) } },
    };
  });
}

// Prefixes, two words, subsequence-only and misses.
const QUERIES = ['harbour', 'olive bistro', 'new brief', 'hbap', 'ckout', 'acme stage 3', 'zzz qqq', 'signed blue', 'xqzv'];

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const { rankCommands, groupCommands, flattenBuckets } = await loadRanking();
const commands = generate(COMMANDS);
const recents = commands.slice(0, 8).map((c) => c.id);
const times = [];
let rows = 0;
for (let round = 0; round < ROUNDS; round++) {
  for (const query of QUERIES) {
    for (let len = 1; len <= query.length; len++) {
      const typed = query.slice(0, len);
      const start = process.hrtime.bigint();
      const flat = flattenBuckets(groupCommands(rankCommands(commands, typed, { recents })));
      const end = process.hrtime.bigint();
      rows += flat.length;
      if (round > 0) times.push(Number(end - start) / 1e6);
    }
  }
}
times.sort((a, b) => a - b);
const median = percentile(times, 50);
console.log(`commands ${COMMANDS}, keystrokes measured ${times.length} (${ROUNDS - 1} rounds after a warm-up), rows shown ${rows}`);
console.log(`per keystroke: median ${median.toFixed(3)} ms, p95 ${percentile(times, 95).toFixed(3)} ms, max ${times[times.length - 1].toFixed(3)} ms`);
console.log(`machine load average ${loadavg()[0].toFixed(1)} (figures rise on a busy machine)`);
console.log(`target median under 2 ms: ${median < 2 ? 'met' : 'NOT met'}`);
