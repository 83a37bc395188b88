// The board benchmark: builds the bench page (its own entry, never shipped),
// serves it under the page's policy on 127.0.0.1 and drives Debian's
// chromium at 1280×800, over 1,000 and 10,000 projects in alternation (the
// cost is meant to stay flat with the count). Prints, for each, median and
// p95, in ms, of
//   first paint  hash change to #/pipeline until the first frame with all
//                seven columns carded and the tiles numbered;
//   keystroke    keydown in the new-project dialog's Project field until the
//                frame that shows the new slug hint;
// each beside its baseline on the same page and its ratio to it: the same
// painted page put back as plain markup (no script), and a keystroke into a
// plain input whose listener writes the hint;
// the React commits between the hash change and that first frame (the board
// is meant to paint in one), and the React commits counted during a lane
// scroll (must be 0). A frame is
// counted once it is drawn: a task posted from its animation callback runs
// only after that frame's style, layout and paint. The address changes once
// the starting screen has settled, as a person's click would.
import { mkdirSync, rmSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS, CHROMIUM_PATH, pageCsp, serveBuild } from '../e2e/support.mjs';
import { frameProbe, stats } from './frames.mjs';

const APP_DIR = fileURLToPath(new URL('..', import.meta.url));
const OUT = path.join(APP_DIR, 'e2e', '.out', 'bench-board');
const RUNS = Number(process.env.RUNS ?? 15);
const SIZES = [1000, 10000];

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
    build: { outDir: OUT, emptyOutDir: true, sourcemap: false, rollupOptions: { input: path.join(APP_DIR, 'bench', 'board.html') } },
  });
}

// Counts React commits through the hook React calls on every commit when it is present.
function commitCounter() {
  window.__commits = 0;
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject() {
      return 1;
    },
    onScheduleFiberRoot() {},
    onCommitFiberRoot() {
      window.__commits += 1;
    },
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    checkDCE() {},
  };
}

// Waits until half a second passes without a React commit.
async function settle(page, quietMs = 500) {
  await page.waitForFunction(
    (quiet) =>
      new Promise((resolve) => {
        const seen = window.__commits;
        setTimeout(() => resolve(window.__commits === seen), quiet);
      }),
    quietMs,
    { timeout: 60_000, polling: 600 },
  );
}


async function firstPaint(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const ready = () => {
          const lanes = document.querySelectorAll('[data-board-lanes] section');
          if (lanes.length !== 7) return false;
          for (const lane of lanes) if (!lane.querySelector('li')) return false;
          const tile = [...document.querySelectorAll('header div')].find((d) => d.textContent === 'Active');
          const value = tile?.nextElementSibling?.textContent ?? '';
          return /^\d+$/.test(value);
        };
        const start = performance.now();
        const commitsBefore = window.__commits;
        const tick = () => {
          if (!ready()) return requestAnimationFrame(tick);
          const commits = window.__commits - commitsBefore;
          const markup = document.getElementById('root').innerHTML;
          afterFrame(() => resolve({ ms: performance.now() - start, commits, markup }));
        };
        window.location.hash = '#/pipeline';
        requestAnimationFrame(tick);
      }),
  );
}

async function keystroke(page, letter, inputId = 'new-project-name', hintId = 'new-project-name-hint') {
  return page.evaluate(
    ([key, inputId, hintId]) =>
      new Promise((resolve) => {
        const input = document.getElementById(inputId);
        const hint = document.getElementById(hintId);
        const before = hint.textContent;
        let start = 0;
        const tick = () => (hint.textContent !== before ? afterFrame(() => resolve(performance.now() - start)) : requestAnimationFrame(tick));
        input.addEventListener(
          'keydown',
          (event) => {
            start = event.timeStamp;
            requestAnimationFrame(tick);
          },
          { once: true },
        );
        window.__pressKey = key;
      }),
    [letter, inputId, hintId],
  );
}

// The keystroke's baseline: a plain input whose listener writes the same
// kind of hint, with no framework in between, on the same page.
async function plainKeystroke(page, letter) {
  await page.evaluate(() => {
    const box = document.createElement('div');
    box.style.cssText = 'position:fixed;left:8px;bottom:8px;z-index:100;background:white';
    box.innerHTML = '<input id="bench-plain-input"><p id="bench-plain-hint">Slug: </p>';
    document.body.append(box);
    const input = box.querySelector('input');
    input.addEventListener('input', () => {
      box.querySelector('p').textContent = `Slug: ${input.value.toLowerCase()}`;
    });
    delete window.__pressKey;
  });
  await page.locator('#bench-plain-input').click();
  const measured = keystroke(page, letter, 'bench-plain-input', 'bench-plain-hint');
  await page.waitForFunction(() => window.__pressKey !== undefined);
  await page.keyboard.press(letter);
  return measured;
}

// The first paint's baseline: the same painted page, frame and board, put
// back into the document as plain markup (no script), timed to its frame.
async function staticPaint(page, markup) {
  return page.evaluate(
    (html) =>
      new Promise((resolve) => {
        const root = document.getElementById('root');
        const start = performance.now();
        const copy = document.createElement('div');
        copy.innerHTML = html;
        root.replaceWith(copy);
        requestAnimationFrame(() => afterFrame(() => resolve(performance.now() - start)));
      }),
    markup,
  );
}

async function measureOnce(browser, url, run, sample) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.addInitScript(commitCounter);
  await page.addInitScript(frameProbe);
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('nav[aria-label="Main"]');
  // A person reads the screen before moving on: the start-up reads and
  // the idle-time script fetches are over when the address changes.
  await settle(page);
  const paint = await firstPaint(page);
  sample.paints.push(paint.ms);
  sample.frameCommits.push(paint.commits);

  // A lane scroll: the flags move on the element; nothing may re-render.
  await page.waitForFunction(() => document.querySelector('[data-board-lanes]')?.dataset.overflowEnd === 'true', null, { timeout: 60_000 });
  // The history reads land after the first paint, ten thousand of them for
  // seconds, and the cards then read their evidence. The scroll is measured
  // once every history has answered (the wait tiles show numbers rather than
  // the dash) and the board has then been quiet: a quiet spell alone can fall
  // between two batches of answers and count their commits as the scroll's.
  await page.waitForFunction(
    () => {
      const tile = [...document.querySelectorAll('header div')].find((d) => d.textContent === 'No movement');
      return /^\d+$/.test(tile?.nextElementSibling?.textContent ?? '');
    },
    null,
    { timeout: 120_000, polling: 200 },
  );
  await settle(page, 1000);
  const scrollCommits = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const lanes = document.querySelector('[data-board-lanes]');
        const before = window.__commits;
        let frames = 0;
        const step = () => {
          lanes.scrollLeft += 20;
          frames += 1;
          if (frames < 30) requestAnimationFrame(step);
          else requestAnimationFrame(() => resolve(window.__commits - before));
        };
        requestAnimationFrame(step);
      }),
  );
  sample.scrollCommits.push(scrollCommits);

  await page.getByRole('button', { name: 'New project' }).click();
  await page.locator('#new-project-name').click();
  const letter = 'abcdefghijklmnopqrst'[run % 20];
  const measured = keystroke(page, letter);
  await page.waitForFunction(() => window.__pressKey !== undefined);
  await page.keyboard.press(letter);
  sample.keys.push(await measured);
  await page.keyboard.press('Escape');
  sample.plainKeys.push(await plainKeystroke(page, letter));
  sample.staticPaints.push(await staticPaint(page, paint.markup));
  await context.close();
}

async function main() {
  const started = Date.now();
  const loadBefore = loadavg()[0];
  await buildBench();
  const server = await serveBuild(OUT, { csp: pageCsp() });
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS, headless: true });
  const samples = new Map(SIZES.map((n) => [n, { paints: [], keys: [], frameCommits: [], scrollCommits: [], plainKeys: [], staticPaints: [] }]));
  try {
    for (let run = 0; run < RUNS; run += 1) {
      // Alternated, so the machine's drift hits both counts alike.
      const order = run % 2 === 0 ? SIZES : [...SIZES].reverse();
      for (const n of order) await measureOnce(browser, `${server.url}bench/board.html?projects=${n}#/settings`, run, samples.get(n));
    }
  } finally {
    await browser.close();
    await server.close();
  }
  const fmt = (n) => n.toFixed(1);
  console.log(`board over ${SIZES.map((n) => n.toLocaleString('en')).join(' and ')} projects, ${RUNS} runs each, alternated, at 1280×800 (${((Date.now() - started) / 1000).toFixed(0)} s in all)`);
  // The figures are wall-clock times: on a shared machine they move with its load.
  console.log(`  load average ${loadBefore.toFixed(1)} at the start, ${loadavg()[0].toFixed(1)} at the end`);
  const medians = new Map();
  for (const n of SIZES) {
    const s = samples.get(n);
    const p = stats(s.paints);
    const k = stats(s.keys);
    const sp = stats(s.staticPaints);
    const pk = stats(s.plainKeys);
    medians.set(n, { paint: p.median, key: k.median });
    const label = n.toLocaleString('en').padStart(6);
    console.log(`  ${label}  first paint  median ${fmt(p.median)} ms  p95 ${fmt(p.p95)} ms   target: median under 33.3 ms (two frames) ${p.median < 33.3 ? 'met' : 'NOT met'}`);
    console.log(`  ${label}    baseline: the same page as plain markup  median ${fmt(sp.median)} ms; ratio ${(p.median / sp.median).toFixed(2)}x`);
    console.log(`  ${label}  keystroke    median ${fmt(k.median)} ms  p95 ${fmt(k.p95)} ms   target: median under 16.7 ms ${k.median < 16.7 ? 'met' : 'NOT met'}`);
    console.log(`  ${label}    baseline: a plain input on the same page  median ${fmt(pk.median)} ms; ratio ${(k.median / pk.median).toFixed(2)}x`);
    console.log(`  ${label}  React commits before the first frame: median ${stats(s.frameCommits).median}, max ${Math.max(...s.frameCommits)}`);
    console.log(`  ${label}  React commits during a lane scroll: ${Math.max(...s.scrollCommits)} (max of ${RUNS} runs; must be 0)`);
  }
  const [small, large] = SIZES.map((n) => medians.get(n));
  console.log(`  ${SIZES[1].toLocaleString('en')} against ${SIZES[0].toLocaleString('en')}: first paint ${(large.paint / small.paint).toFixed(2)}x, keystroke ${(large.key / small.key).toFixed(2)}x (flat: about 1x)`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
