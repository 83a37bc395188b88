// Times the three evidence parsers, bundled from the application's own
// source, on generated files of about 1 MB each.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const appDir = path.resolve(process.argv[2] ?? 'app');
const SIZE = 1_000_000;
const ROUNDS = Number(process.env.ROUNDS ?? 15);

async function loadParsers() {
  const { build } = await import(pathToFileURL(path.join(appDir, 'node_modules/vite/dist/node/index.js')).href);
  const outDir = mkdtempSync(path.join(tmpdir(), 'plim-bench-'));
  try {
    await build({
      configFile: false,
      logLevel: 'silent',
      resolve: { alias: { '@': path.join(appDir, 'src') } },
      build: {
        outDir,
        minify: false,
        lib: { entry: path.join(appDir, 'src/lib/evidence/index.ts'), formats: ['es'], fileName: () => 'evidence.mjs' },
      },
    });
    return await import(pathToFileURL(path.join(outDir, 'evidence.mjs')).href);
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

function fill(make) {
  const parts = [];
  let size = 0;
  for (let i = 0; size < SIZE; i += 1) {
    const piece = make(i);
    parts.push(piece);
    size += piece.length;
  }
  return parts.join('');
}

const internalTest = () =>
  '# Internal test\n\n| Field | Value |\n|---|---|\n| Commit | a1b2c3d4e5f6 |\n| Date | 2026-12-01 |\n\n' +
  fill(
    (i) =>
      `- [x] build green check ${i} — npm run build clean, 0 errors\n` +
      `  output line for ${i}\n\n## Section ${i} about the lighthouse run\n\nMobile score ${i % 100}, recorded on 2026-12-01.\n\n`,
  );

const qaReport = () =>
  fill(
    (i) =>
      `## Run ${100000 - i} — 2026-12-01 — **BLOCKED**\n\n| Field | Value |\n|---|---|\n| Commit | 9f8e7d6c5b4a |\n| Open blockers | 1 |\n\n` +
      `### Findings\n\n#### Payments\n\n| ID | Severity | Title | Status | Reproduction | Evidence |\n|---|---|---|---|---|---|\n` +
      `| PAY-${i} | BLOCKER | Double charge | open | pay twice | log |\n| UX-${i} | ADVISORY | Wording | fixed | look | shot |\n\n`,
  );

const handoff = () =>
  '# Release handoff v3\n\n| NAME | What it does | Value comes from | Preview | Production | Rotate at launch |\n|---|---|---|---|---|---|\n' +
  fill((i) => `| NEXT_PUBLIC_VAR_${i} | purpose ${i} | vault | ✓ | ✓ | No |\n`) +
  '\n## Deploy runbook\n\n1. Deploy\n\n## Rollback\n\nInstant rollback target: https://prev.example\n';

const hostile = {
  'a line of underscores': () => '_'.repeat(SIZE),
  'an unclosed <!--': () => 'text <!-- '.repeat(SIZE / 10),
  'a row of 50,000 cells': () => `| a | b |\n|---|---|\n${'| cell '.repeat(50_000)}|\n${'x'.repeat(SIZE - 350_000)}\n`,
};

function median(fn) {
  const times = [];
  for (let r = 0; r < ROUNDS; r += 1) {
    const t0 = performance.now();
    fn();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const ev = await loadParsers();
const parsers = { internal_test: ev.parseInternalTest, qa_report: ev.parseQaReport, release_handoff: ev.parseReleaseHandoff };
const row = (label, text, parse) => {
  parse(text); // warm up
  const p = median(() => parse(text));
  const s = median(() => text.split('\n'));
  console.log(`${label.padEnd(44)} ${(text.length / 1e6).toFixed(2)} MB  parse ${p.toFixed(1).padStart(7)} ms  split ${s.toFixed(2).padStart(6)} ms  ratio ${(p / s).toFixed(1)}x`);
};

console.log('goal: parse within 3x of split');
row('internal_test (tasks and sections)', internalTest(), parsers.internal_test);
row('qa_report (run blocks with findings)', qaReport(), parsers.qa_report);
row('release_handoff (long env table)', handoff(), parsers.release_handoff);
for (const [name, make] of Object.entries(hostile)) {
  const text = make();
  for (const [kind, parse] of Object.entries(parsers)) row(`${name} / ${kind}`, text, parse);
}
