// The markdown growth benchmark: texts whose layout once grew with the square
// of their length, each rendered at a size and at twice that size through the
// bound and the renderer, as a screen draws them (bench/markdown-growth.tsx,
// bundled for node). Prints the fastest of a few renders at each size and
// their ratio. Goal: twice the text in at most 3.5 times the time (a linear
// layout takes twice, plus the collector's noise), and no render over 8 s.
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const APP_DIR = fileURLToPath(new URL('..', import.meta.url));
const RUNS = Number(process.env.RUNS ?? 3);
const RATIO_GOAL = 3.5;
const CEILING_MS = 8_000;

const CASES = [
  ['unclosed HTML comments', 'a <!-- ', 32_000],
  ['unclosed processing instructions', 'a <? ', 32_000],
  ['unclosed declarations', 'a <!X ', 32_000],
  ['quotes and lists interleaved on every line', '> - > - > - x\n', 16_000],
  ['quotes each ended by a blank line', '> a\n\n', 16_000],
  ['nested items going back to the outer list', '- a\n  - b\n', 16_000],
  ['lines continuing a quote without its mark', '> a\nb\nb\nb\n', 16_000],
  ['paragraphs with a few unclosed comments each', 'a <!-- b <? c <!D\n\n', 32_000],
];

async function loadRender() {
  const { build } = await import('vite');
  const react = (await import('@vitejs/plugin-react')).default;
  const outDir = mkdtempSync(path.join(APP_DIR, 'node_modules', '.plim-bench-'));
  try {
    await build({
      configFile: false,
      root: APP_DIR,
      logLevel: 'silent',
      plugins: [react()],
      resolve: { alias: { '@': path.join(APP_DIR, 'src') } },
      ssr: { noExternal: true },
      build: {
        ssr: path.join(APP_DIR, 'bench', 'markdown-growth.tsx'),
        outDir,
        minify: false,
        rollupOptions: { output: { entryFileNames: 'markdown-growth.mjs' } },
      },
    });
    return (await import(pathToFileURL(path.join(outDir, 'markdown-growth.mjs')).href)).render;
  } finally {
    rmSync(outDir, { recursive: true, force: true });
  }
}

function fastestMs(work) {
  let best = Infinity;
  for (let r = 0; r < RUNS; r += 1) {
    const t0 = performance.now();
    work();
    best = Math.min(best, performance.now() - t0);
  }
  return best;
}

const render = await loadRender();
const text = (unit, n) => unit.repeat(Math.ceil(n / unit.length));
const ms = (t) => `${t.toFixed(t < 10 ? 1 : 0).padStart(6)} ms`;
console.log(`markdown layout, size and twice the size (fastest of ${RUNS}; goal twice/once <= ${RATIO_GOAL}x, each under ${CEILING_MS} ms; load average ${loadavg()[0].toFixed(1)})`);
for (const [name, unit, size] of CASES) {
  render(text(unit, size / 8)); // warm up
  const once = fastestMs(() => render(text(unit, size)));
  const twice = fastestMs(() => render(text(unit, 2 * size)));
  const ratio = twice / once;
  const met = ratio <= RATIO_GOAL && twice < CEILING_MS;
  console.log(`  ${name.padEnd(46)} ${String(size / 1000).padStart(2)} kB ${ms(once)}  ${String((2 * size) / 1000).padStart(2)} kB ${ms(twice)}  ${ratio.toFixed(1).padStart(4)}x ${met ? 'met' : 'NOT met'}`);
}
