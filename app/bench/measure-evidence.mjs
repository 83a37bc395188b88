// The evidence screen benchmark: a QA-REPORT.md of three megabytes through
// the import dialog of the demo build, served under the page's policy on
// 127.0.0.1 in Debian's chromium at 1280×800. Prints, median and p95 in ms,
//   paste        the keyboard's paste until the frame that shows the new
//                character count (the browser's own paste and layout of the
//                text in the box included), and until the frame that first
//                shows the paste is being taken;
//   preview      the press of "Parse and preview" until the frame that draws
//                the confirm screen's findings, pressed as soon as the paste is
//                drawn (the parse then waits for the type guess the paste
//                started) and again once the guess is shown;
//   paste to preview drawn, the two together (a person's pause between them
//                left out);
//   archived file  the press of "The archived file" on the archived report's
//                card until the frame that draws its text;
//   a run of ">" the same for a small report holding a run of 20,000 ">",
//                which the face's ligatures once took seconds to lay out;
// beside the paste's baseline: the same paste into a plain text box with the
// same type on the same page, with no script of ours. A frame is counted once
// it is drawn: a task posted from its animation callback runs only after that
// frame's style, layout and paint.
import { loadavg } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { BUILDS, buildVariant } from '../e2e/builds.mjs';
import { largeQaReport, pasteThroughClipboard } from '../e2e/large-evidence.mjs';
import { CHROMIUM_ARGS, CHROMIUM_PATH, pageCsp, serveBuild } from '../e2e/support.mjs';
import { frameProbe, stats } from './frames.mjs';

const APP_DIR = fileURLToPath(new URL('..', import.meta.url));
const OUT = path.join(APP_DIR, 'e2e', '.out', 'bench-evidence');
const RUNS = Number(process.env.RUNS ?? 5);
const GOAL_MS = 1000;
const PROJECT = 'dem00000-0000-4000-8000-0000000000b3';
const LONG_RUN_PROJECT = 'dem00000-0000-4000-8000-0000000000b2';

// Waits, frame by frame, until `ready()` holds, then for that frame to be drawn;
// answers the time from `start` (a performance.now() reading or an event's time stamp).
function drawnProbe() {
  window.drawnWhen = (ready, start) =>
    new Promise((resolve) => {
      const tick = () => (ready() ? afterFrame(() => resolve(performance.now() - start())) : requestAnimationFrame(tick));
      requestAnimationFrame(tick);
    });
}


// Arms a measure, kept as `window[name]`, that starts at the next keydown in the page and ends once `ready` holds and is drawn.
function armKeyMeasure(page, readySource, name = '__measured') {
  return page.evaluate(([source, name]) => {
    const ready = new Function(`return (${source})`)();
    let stamp = null;
    window.addEventListener('keydown', (event) => (stamp = event.timeStamp), { capture: true, once: true });
    window[name] = drawnWhen(() => stamp !== null && ready(), () => stamp);
  }, [readySource, name]);
}

async function clickMeasure(page, locator, readySource) {
  await page.evaluate((source) => {
    const ready = new Function(`return (${source})`)();
    let stamp = null;
    window.addEventListener('click', (event) => (stamp = event.timeStamp), { capture: true, once: true });
    window.__measured = drawnWhen(() => stamp !== null && ready(), () => stamp);
  }, readySource);
  await locator.click();
  return page.evaluate(() => window.__measured);
}

const countShown = (chars) => `() => [...document.querySelectorAll('dialog span')].some((s) => s.textContent === '${chars.toLocaleString('en')} characters ready')`;
const pastingShown = (chars) => `() => [...document.querySelectorAll('dialog [role="status"]')].some((s) => s.textContent === 'Pasting ${chars.toLocaleString('en')} characters…')`;

async function measureOnce(browser, url, report, sample, archive) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.addInitScript(frameProbe);
  await page.addInitScript(drawnProbe);
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.goto(`${url}#/evidence/${PROJECT}`, { waitUntil: 'load' });
  await page.getByRole('button', { name: 'Import evidence' }).click();
  const dialog = page.getByRole('dialog', { name: 'Import evidence' });
  const area = dialog.getByLabel('or paste it');
  await area.waitFor();

  // The baseline: a plain box with the box's own type, the same paste.
  const className = await area.evaluate((el) => el.className);
  await page.evaluate((cls) => {
    const plain = document.createElement('textarea');
    plain.id = 'bench-plain';
    plain.className = cls;
    plain.rows = 12;
    plain.spellcheck = false;
    document.querySelector('dialog').append(plain);
  }, className);
  await armKeyMeasure(page, `() => document.getElementById('bench-plain').value.length === ${report.length}`);
  await pasteThroughClipboard(page, page.locator('#bench-plain'), report);
  sample.plainPastes.push(await page.evaluate(() => window.__measured));
  await page.evaluate(() => document.getElementById('bench-plain').remove());

  await armKeyMeasure(page, pastingShown(report.length), '__pasting');
  await armKeyMeasure(page, countShown(report.length));
  await pasteThroughClipboard(page, area, report);
  sample.pastings.push(await page.evaluate(() => window.__pasting));
  sample.pastes.push(await page.evaluate(() => window.__measured));

  const findingsDrawn = `() => [...document.querySelectorAll('dialog h4')].some((h) => h.textContent.startsWith('Findings · ')) && [...document.querySelectorAll('dialog p')].some((p) => /^and [\\d,]+ more$/.test(p.textContent))`;
  const parse = dialog.getByRole('button', { name: 'Parse and preview' });
  // Pressed at once, the preview also waits for the type guess the paste started.
  sample.previews.push(await clickMeasure(page, parse, findingsDrawn));
  const confirm = page.getByRole('dialog', { name: 'Confirm before archiving' });
  await confirm.getByRole('button', { name: 'Use manual fields' }).click();
  await page.getByRole('dialog', { name: 'Archive with manual fields' }).getByRole('button', { name: 'Back' }).click();
  await dialog.getByText('Read as QA-REPORT.md from its structure.').waitFor();
  sample.guessedPreviews.push(await clickMeasure(page, parse, findingsDrawn));

  if (archive) {
    await confirm.getByRole('button', { name: 'Archive' }).click();
    const summary = page.locator('main').getByRole('region', { name: 'QA reports' }).locator('li').filter({ hasText: 'RUN 3' }).locator('summary');
    await summary.waitFor();
    for (let run = 0; run < RUNS; run += 1) {
      const textDrawn = `() => { const pre = document.querySelector('main details[open] pre'); return !!pre && pre.firstElementChild?.getBoundingClientRect().height > 0; }`;
      sample.opens.push(await clickMeasure(page, summary, textDrawn));
      // Closed again, the file is no longer drawn at all.
      await summary.click();
      await page.waitForFunction(() => !document.querySelector('main details[open]'));
    }
  }
  await context.close();
}

// A small report whose one line is a run of 20,000 ">", archived on another
// project, then its card opened RUNS times.
async function measureLongRun(browser, url, sample) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.addInitScript(frameProbe);
  await page.addInitScript(drawnProbe);
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.goto(`${url}#/evidence/${LONG_RUN_PROJECT}`, { waitUntil: 'load' });
  const report = `# QA report\n\n## Run 1 — 2026-12-02 — **PASS**\n\nVerdict in one line: **clean**\n\n${'>'.repeat(20_000)}\n`;
  await page.locator('main').getByRole('button', { name: 'Import evidence' }).click();
  const dialog = page.getByRole('dialog', { name: 'Import evidence' });
  await dialog.getByLabel('or paste it').fill(report);
  await dialog.getByRole('button', { name: 'Parse and preview' }).click();
  await page.getByRole('dialog', { name: 'Confirm before archiving' }).getByRole('button', { name: 'Archive' }).click();
  const summary = page.locator('main').getByRole('region', { name: 'QA reports' }).locator('li').first().locator('summary');
  await summary.waitFor();
  const textDrawn = `() => { const pre = document.querySelector('main details[open] pre'); return !!pre && pre.firstElementChild?.getBoundingClientRect().height > 0; }`;
  for (let run = 0; run < RUNS; run += 1) {
    sample.longRunOpens.push(await clickMeasure(page, summary, textDrawn));
    await summary.click();
    await page.waitForFunction(() => !document.querySelector('main details[open]'));
  }
  await context.close();
}

async function main() {
  const started = Date.now();
  const loadBefore = loadavg()[0];
  await buildVariant('bench-evidence', BUILDS.demo, OUT);
  const server = await serveBuild(OUT, { csp: pageCsp() });
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_ARGS, headless: true });
  const { text, findings } = largeQaReport();
  const sample = { pastes: [], pastings: [], plainPastes: [], previews: [], guessedPreviews: [], opens: [], longRunOpens: [] };
  try {
    for (let run = 0; run < RUNS; run += 1) await measureOnce(browser, server.url, text, sample, run === RUNS - 1);
    await measureLongRun(browser, server.url, sample);
  } finally {
    await browser.close();
    await server.close();
  }
  const fmt = (n) => n.toFixed(0).padStart(5);
  const line = (label, values, goal) => {
    const s = stats(values);
    const verdict = goal === undefined ? '' : `   goal: median under ${goal} ms ${s.median < goal ? 'met' : 'NOT met'}`;
    console.log(`  ${label.padEnd(24)} median ${fmt(s.median)} ms  p95 ${fmt(s.p95)} ms${verdict}`);
  };
  console.log(
    `evidence screen: a QA-REPORT.md of ${text.length.toLocaleString('en')} characters and ${findings.toLocaleString('en')} findings, ${RUNS} runs, at 1280×800 (${((Date.now() - started) / 1000).toFixed(0)} s in all)`,
  );
  // The figures are wall-clock times: on a shared machine they move with its load.
  console.log(`  load average ${loadBefore.toFixed(1)} at the start, ${loadavg()[0].toFixed(1)} at the end`);
  line('paste', sample.pastes);
  line('  shown working', sample.pastings);
  line('  baseline: a plain box', sample.plainPastes);
  line('preview', sample.previews);
  line('  once the type is guessed', sample.guessedPreviews);
  line('paste to preview drawn', sample.pastes.map((p, i) => p + sample.previews[i]), GOAL_MS);
  line('archived file opened', sample.opens, GOAL_MS);
  line('a run of ">" opened', sample.longRunOpens, GOAL_MS);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
