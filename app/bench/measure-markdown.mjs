// The markdown bound's benchmark: builds the bench page (its own entry, never
// shipped), serves it under the page's policy on 127.0.0.1 and drives
// Debian's chromium at 1280×800. For each of the bound's limits, the
// costliest shapes of text it still lays out as markdown
// (bench/markdownShapes.ts, each grown to the largest the bound lets through)
// are drawn in the two views that lay out markdown, an archived evidence file
// and a library document, each beside prose of the same length in the same
// view; the same text in the plain-text view a refused text is shown in is
// timed too. Ordinary documents the bound must lay out follow, for
// comparison. Prints, median of RUNS draws each, the time from the render
// until the frame holding the text is drawn, and the ratio to the prose.
// Goal: a few times the prose (at most 4).
import { mkdirSync, rmSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, CHROMIUM_PATH, pageCsp, serveBuild } from '../e2e/support.mjs';
import { frameProbe, stats } from './frames.mjs';

const APP_DIR = fileURLToPath(new URL('..', import.meta.url));
const OUT = path.join(APP_DIR, 'e2e', '.out', 'bench-markdown');
const RUNS = Number(process.env.RUNS ?? 3);
const GOAL_RATIO = 4;
const VIEWS = ['evidence', 'library'];
// The costliest shapes took seconds a draw before the bound held them.
const DRAW_CEILING_MS = 600_000;

async function buildBench() {
  const { build } = await import('vite');
  for (const key of Object.keys(process.env)) if (key.startsWith('BUILD_')) delete process.env[key];
  const emptyEnvDir = path.join(APP_DIR, 'e2e', '.out', '.env-none');
  mkdirSync(emptyEnvDir, { recursive: true });
  rmSync(OUT, { recursive: true, force: true });
  await build({
    root: APP_DIR,
    configFile: path.join(APP_DIR, 'vite.config.ts'),
    envDir: emptyEnvDir,
    logLevel: 'warn',
    build: { outDir: OUT, emptyOutDir: true, sourcemap: false, rollupOptions: { input: path.join(APP_DIR, 'bench', 'markdown.html') } },
  });
}

async function openBench(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  page.setDefaultTimeout(DRAW_CEILING_MS);
  await page.addInitScript(frameProbe);
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.goto(`${url}bench/markdown.html`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.bench !== undefined);
  return { page, close: () => context.close() };
}

// Draws a text (`source` names it: ['shape' | 'reference', name]) RUNS times in
// each view beside prose of its length, and in the plain-text view; on a page
// of its own, warmed up with one draw of prose in each view first.
async function measure(browser, url, source) {
  const { page, close } = await openBench(browser, url);
  const draw = (view, what) =>
    page.evaluate(
      ([view, [kind, name], what]) => {
        const text = kind === 'shape' ? window.bench.shape(name) : window.bench.reference(name);
        return window.bench.draw(view, what === 'prose' ? window.bench.prose(text.length) : text).then((d) => ({ ...d, length: text.length }));
      },
      [view, source, what],
    );
  for (const view of VIEWS) await page.evaluate((v) => window.bench.draw(v, window.bench.prose(3_000)), view);
  const times = { plain: [] };
  for (const view of VIEWS) times[view] = { text: [], prose: [] };
  let length = 0;
  let refused = false;
  for (let run = 0; run < RUNS; run += 1) {
    for (const view of VIEWS) {
      times[view].prose.push((await draw(view, 'prose')).ms);
      const drawn = await draw(view, 'text');
      times[view].text.push(drawn.ms);
      length = drawn.length;
      refused ||= drawn.refused;
    }
    times.plain.push((await draw('plain', 'text')).ms);
  }
  await close();
  const median = (values) => stats(values).median;
  const ratios = VIEWS.map((view) => median(times[view].text) / median(times[view].prose));
  const ms = (values) => `${median(values).toFixed(0).padStart(5)} ms`;
  const cells = VIEWS.map((view, i) => `${view} ${ms(times[view].text)} / prose ${ms(times[view].prose)} = ${ratios[i].toFixed(1).padStart(4)}×`);
  const line = `      ${cells.join('   ')}   plain text ${ms(times.plain)}`;
  return { length, refused, ratios, line };
}

async function main() {
  const started = Date.now();
  const loadBefore = loadavg()[0];
  await buildBench();
  const server = await serveBuild(OUT, { csp: pageCsp() });
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS, headless: true });
  const only = process.env.ONLY ? new RegExp(process.env.ONLY) : null;
  let worst = { ratio: 0, name: '' };
  try {
    const { page, close } = await openBench(browser, server.url);
    const shapes = await page.evaluate(() => window.bench.shapes());
    const references = await page.evaluate(() => window.bench.references());
    await close();
    console.log(`markdown bound: each limit's costliest shapes the bound lays out, against prose of the same length, median of ${RUNS} draws at 1280×800`);
    for (const { name, limit } of shapes) {
      if (only && !only.test(name)) continue;
      const m = await measure(browser, server.url, ['shape', name]);
      const ratio = Math.max(...m.ratios);
      if (ratio > worst.ratio) worst = { ratio, name };
      console.log(`  ${limit.padEnd(10)} ${name}: ${m.length.toLocaleString('en')} characters${m.refused ? ' (REFUSED by the bound)' : ''}`);
      console.log(m.line);
    }
    console.log('  ordinary documents, for comparison:');
    for (const name of references) {
      if (only && !only.test(name)) continue;
      const m = await measure(browser, server.url, ['reference', name]);
      console.log(`             ${name}: ${m.length.toLocaleString('en')} characters${m.refused ? ' (REFUSED by the bound)' : ''}`);
      console.log(m.line);
    }
  } finally {
    await browser.close();
    await server.close();
  }
  // The figures are wall-clock times: on a shared machine they move with its load.
  console.log(`  load average ${loadBefore.toFixed(1)} at the start, ${loadavg()[0].toFixed(1)} at the end, ${((Date.now() - started) / 1000).toFixed(0)} s in all`);
  console.log(`  costliest shape against prose: ${worst.ratio.toFixed(1)}× (${worst.name})   goal: at most ${GOAL_RATIO}× ${worst.ratio <= GOAL_RATIO ? 'met' : 'NOT met'}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
