// Times the three evidence parsers, bundled from the application's own
// source, on generated files of their kind (1 MB and 10 MB) and on hostile
// 1 MB files. Each parse is timed beside two baselines measured in the same
// rounds, in turn, so the machine's load falls on all three alike:
//   split: splitting the same text into lines;
//   floor: a structuredClone of the parser's own result, the cost of
//          building what the parser must return.
// Goals: parse at most 1.5x its floor, and 10 MB at most 11x 1 MB.
// Last, 1 MB of short lines under nested headings is parsed with CRLF and
// with LF line ends in turn: goal, CRLF at most 3x LF (a line end costs the
// same either way, but only a CRLF file needs a copy without its returns).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const appDir = path.resolve(process.argv[2] ?? 'app');
const ROUNDS = Number(process.env.ROUNDS ?? 15);
const LARGE_ROUNDS = Number(process.env.LARGE_ROUNDS ?? 5);
const FLOOR_GOAL = 1.5;
const LINEAR_GOAL = 11;
const CRLF_GOAL = 3;

async function loadModules() {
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
        lib: {
          entry: {
            evidence: path.join(appDir, 'src/lib/evidence/index.ts'),
            corpus: path.join(appDir, 'src/lib/evidence/differential/corpus.ts'),
          },
          formats: ['es'],
          fileName: (_format, name) => `${name}.mjs`,
        },
      },
    });
    const load = (name) => import(pathToFileURL(path.join(outDir, `${name}.mjs`)).href);
    return { evidence: await load('evidence'), corpus: await load('corpus') };
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

const median = (times) => {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

function timed(fn) {
  const t0 = performance.now();
  const out = fn();
  return [performance.now() - t0, out];
}

// The parse and its baselines in turn, the order rotated each round, so
// neither a baseline nor the parse always runs just after a collection.
function measure(text, parse, rounds) {
  let result = parse(text); // warm up, and the value the floor clones
  structuredClone(result);
  text.split('\n');
  const times = { split: [], floor: [], parse: [] };
  const steps = {
    split: () => text.split('\n'),
    floor: () => structuredClone(result),
    parse: () => (result = parse(text)),
  };
  const order = Object.keys(steps);
  for (let r = 0; r < rounds; r += 1) {
    for (let k = 0; k < order.length; k += 1) {
      const name = order[(r + k) % order.length];
      times[name].push(timed(steps[name])[0]);
    }
  }
  return { split: median(times.split), floor: median(times.floor), parse: median(times.parse) };
}

const ms = (t) => `${t.toFixed(t < 10 ? 2 : 1).padStart(7)} ms`;
const ratio = (x) => `${x.toFixed(1).padStart(5)}x`;

const { evidence: ev, corpus } = await loadModules();
const parsers = { internal_test: ev.parseInternalTest, qa_report: ev.parseQaReport, release_handoff: ev.parseReleaseHandoff };
const mb = (text) => `${(text.length / 1e6).toFixed(1).padStart(4)} MB`;

console.log(`goals: parse/floor <= ${FLOOR_GOAL}x, 10 MB/1 MB <= ${LINEAR_GOAL}x (medians; ${ROUNDS} rounds at 1 MB, ${LARGE_ROUNDS} at 10 MB)`);
const small = corpus.benchFiles(1_000_000);
const large = corpus.benchFiles(10_000_000);
for (const [kind, parse] of Object.entries(parsers)) {
  const one = measure(small[kind], parse, ROUNDS);
  const ten = measure(large[kind], parse, LARGE_ROUNDS);
  const toFloor = one.parse / one.floor;
  const linear = ten.parse / one.parse;
  console.log(
    `${kind.padEnd(16)} ${mb(small[kind])}  split ${ms(one.split)}  floor ${ms(one.floor)}  parse ${ms(one.parse)}` +
      `  parse/floor ${ratio(toFloor)} ${toFloor <= FLOOR_GOAL ? 'met' : 'NOT met'}  parse/split ${ratio(one.parse / one.split)}`,
  );
  console.log(
    `${''.padEnd(16)} ${mb(large[kind])}  split ${ms(ten.split)}  floor ${ms(ten.floor)}  parse ${ms(ten.parse)}` +
      `  parse/floor ${ratio(ten.parse / ten.floor)}      10 MB/1 MB ${ratio(linear)} ${linear <= LINEAR_GOAL ? 'met' : 'NOT met'}` +
      // How the result's own cost grows beside it: a parse cannot grow slower than building what it returns.
      `  (floor 10 MB/1 MB ${ratio(ten.floor / one.floor)})`,
  );
}

console.log('hostile 1 MB files (parse against split; a careless reader rescans these):');
for (const [name, text] of Object.entries(corpus.hostileFiles(1_000_000)))
  for (const [kind, parse] of Object.entries(parsers)) {
    const m = measure(text, parse, ROUNDS);
    console.log(`  ${`${name} / ${kind}`.padEnd(42)} split ${ms(m.split)}  parse ${ms(m.parse)}  parse/split ${ratio(m.parse / m.split)}`);
  }

console.log(`short CRLF lines against their LF copy (medians of ${ROUNDS}; goal CRLF/LF <= ${CRLF_GOAL}x):`);
const shortLf = '# Internal test\n## Run 3 — PASS\n### Deploy runbook\n' + 'x\n'.repeat(500_000);
const shortCrlf = shortLf.replaceAll('\n', '\r\n');
for (const [kind, parse] of Object.entries(parsers)) {
  parse(shortLf);
  parse(shortCrlf);
  const times = { lf: [], crlf: [] };
  for (let r = 0; r < ROUNDS; r += 1) {
    const order = r % 2 === 0 ? ['lf', 'crlf'] : ['crlf', 'lf'];
    for (const name of order) times[name].push(timed(() => parse(name === 'lf' ? shortLf : shortCrlf))[0]);
  }
  const lf = median(times.lf);
  const crlf = median(times.crlf);
  console.log(
    `  ${kind.padEnd(16)} ${mb(shortCrlf)} CRLF ${ms(crlf)}  ${mb(shortLf)} LF ${ms(lf)}  CRLF/LF ${ratio(crlf / lf)} ${crlf / lf <= CRLF_GOAL ? 'met' : 'NOT met'}`,
  );
}
