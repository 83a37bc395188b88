// Helpers every browser test uses: the browser, the served builds, and a
// page that records its errors, policy violations and requests.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

// The benchmarks measure in Debian's full browser, run headless.
export const CHROMIUM_PATH = '/usr/bin/chromium';
// The tests drive Debian's headless shell of the same browser: the same
// engine without the full browser's own window, tab strip and the renderer
// that draws them, which cost every start and every new page much of its
// processor time. Told not to hint glyphs, the shell places text at the
// fractional widths the full browser uses; hinted, each word's width rounds
// to whole pixels, and a table a few words wide scrolls sideways where it
// fits in the full browser.
export const TEST_BROWSER_PATH = '/usr/bin/chromium-headless-shell';
export const TEST_BROWSER_ARGS = ['--font-render-hinting=none'];
export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
];

// How long a browser test waits for an element, a navigation or a page
// condition. Every wait ends as soon as its condition holds; the ceiling
// only has to exceed the slowest honest case (a cold page with its lazy
// chunks on a busy two-core machine). PLIM_TEST_TIMEOUT_SCALE (a number,
// default 1) stretches it for a slower one.
const TIMEOUT_SCALE = (() => {
  const value = Number(process.env.PLIM_TEST_TIMEOUT_SCALE ?? '');
  return Number.isFinite(value) && value > 0 ? value : 1;
})();
export const WAIT_CEILING_MS = 60_000 * TIMEOUT_SCALE;
/** The ceiling of one test of many steps, above a wait's so a stuck wait reports what it waited for. */
export const TEST_CEILING_MS = 4 * WAIT_CEILING_MS;

const SHELL_CONF = new URL('../native/shell.conf.json', import.meta.url);
/** The hosted backend's domain, as the shell's configuration is filled in for a build. */
export const BACKEND_DOMAIN = 'supabase.co';

/**
 * The content-security policy the desktop shell serves the page with, read
 * from the shell's own configuration so the two cannot drift apart, and
 * filled in as the shell fills it: a build that names `backendUrl` admits
 * that origin (and its WebSocket form) alone, one without a backend none.
 */
export function pageCsp({ backendUrl = '' } = {}) {
  const conf = JSON.parse(readFileSync(SHELL_CONF, 'utf8'));
  const origin = backendUrl ? new URL(backendUrl).origin : '';
  const connect = origin ? `${origin} ${origin.replace(/^http/, 'ws')}` : '';
  return Object.entries(conf.security.csp)
    .map(([name, sources]) => {
      const filled = sources
        .replaceAll('{backendConnect}', connect)
        .replaceAll('{backendImages}', origin)
        .replaceAll('{backendDomain}', BACKEND_DOMAIN)
        .split(' ')
        .filter(Boolean)
        .join(' ');
      return `${name} ${filled}`;
    })
    .join('; ');
}

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
  '.map': 'application/json',
};

/** Serves a built folder on 127.0.0.1 under the page's policy; resolves to { url, close }. */
export function serveBuild(dir, { csp = pageCsp() } = {}) {
  const root = path.resolve(dir);
  const server = createServer((req, res) => {
    const pathname = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    // A browser asks for this on its own; the desktop web view never does.
    if (pathname === '/favicon.ico') {
      res.writeHead(204).end();
      return;
    }
    const file = path.resolve(root, `.${pathname === '/' ? '/index.html' : pathname}`);
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    let body;
    try {
      if (!statSync(file).isFile()) throw new Error('not a file');
      body = readFileSync(file);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
      return;
    }
    res.writeHead(200, {
      'content-type': CONTENT_TYPES[path.extname(file)] ?? 'application/octet-stream',
      'content-security-policy': csp,
      'cache-control': 'no-store',
    });
    res.end(body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({
        url: `http://127.0.0.1:${port}/`,
        close: () => new Promise((done) => server.close(() => done())),
      });
    });
  });
}

/**
 * The address of a build served by run.mjs: "demo" (no backend settings),
 * "refused" (a denied backend URL), "privileged" (an elevated key) or "live"
 * (the fake hosted backend of fake-backend.mjs, whose address is
 * `buildFacts().backendUrl`).
 */
export function buildUrl(name) {
  const urls = JSON.parse(process.env.PLIM_E2E_URLS ?? '{}');
  const url = urls[name];
  if (!url) throw new Error(`No served build named "${name}"; run the browser tests through e2e/run.mjs.`);
  return url;
}

/** Details run.mjs hands the tests: `privilegedKey`, `deniedUrl`, `backendUrl`. */
export function buildFacts() {
  return JSON.parse(process.env.PLIM_E2E_FACTS ?? '{}');
}

/** The tests' headless browser with a fresh profile; close it with `browser.close()`. */
export async function launchBrowser() {
  const userDataDir = mkdtempSync(path.join(tmpdir(), 'plim-e2e-'));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: TEST_BROWSER_PATH,
    args: [...CHROMIUM_ARGS, ...TEST_BROWSER_ARGS],
    headless: true,
  });
  context.setDefaultTimeout(WAIT_CEILING_MS);
  context.setDefaultNavigationTimeout(WAIT_CEILING_MS);
  const close = async () => {
    await context.close();
    rmSync(userDataDir, { recursive: true, force: true });
  };
  return { context, close };
}

/**
 * Installs the page's fake clock paused at `time`, before any of the page's
 * code runs: its timers then fire only when the test moves the clock on
 * (`page.clock.runFor`). Pass it as `openApp`'s `setup`.
 *
 * The clock starts a day earlier and is paused forward to `time`: the blank
 * page that is already open runs its clock from the install to the pause,
 * and a pause may only move a clock forward from its own reading.
 */
export async function installPausedClock(page, time) {
  const at = new Date(time).getTime();
  await page.clock.install({ time: at - 24 * 3600_000 });
  await page.clock.pauseAt(at);
}

/**
 * Opens a build in a new page and records what went wrong there:
 * `errors` (uncaught errors and console errors), `cspViolations` (every
 * securitypolicyviolation event) and `requests` (every URL the page asked for).
 * `hash` is the route, such as "#/pipeline"; `setup` runs on the page before
 * it loads (to freeze its clock, say).
 */
export async function openApp(browser, build, { hash = '', waitFor = '#root > *', setup } = {}) {
  const page = await browser.context.newPage();
  if (setup) await setup(page);
  const errors = [];
  const requests = [];
  page.on('pageerror', (error) => errors.push(`pageerror: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console: ${message.text()}`);
  });
  page.on('request', (request) => requests.push(request.url()));
  page.on('response', (response) => {
    if (response.status() >= 400) errors.push(`http ${response.status()}: ${response.url()}`);
  });
  // Init scripts are injected by the driver, not the page, so the policy does not block them.
  await page.addInitScript(() => {
    window.__cspViolations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.__cspViolations.push(`${event.violatedDirective} ${event.blockedURI}`);
    });
    // A toast dismisses itself after a few seconds, which a busy machine can
    // spend between two polls of a wait: every toast is logged as it appears
    // (title and description) and `toast` waits on the log.
    window.__toasts = [];
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (node.nodeType === Node.ELEMENT_NODE && node.classList.contains('ui-toast')) window.__toasts.push(node.textContent);
        }
      }
    }).observe(document, { childList: true, subtree: true });
  });
  const base = build.startsWith('http') ? build : buildUrl(build);
  await page.goto(base + hash, { waitUntil: 'load' });
  if (waitFor) await page.waitForSelector(waitFor);
  return {
    page,
    errors,
    requests,
    cspViolations: () => page.evaluate(() => window.__cspViolations.slice()),
    close: () => page.close(),
  };
}

/**
 * Two frames of the page: a key or click the page answers at once (state
 * set in its handler) has been drawn by then, so a check that it changed
 * nothing waits for this instead of a fixed time.
 */
export function nextFrames(page) {
  return page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))));
}

// A chord's second key counts only within 900 ms of the first on the page's
// clock, which runs with the wall clock. The clock is held while both keys
// are pressed, so a page slow to take the second (a busy machine) cannot let
// the chord run out in between; it runs on once both are in. Holding it moves
// it on to a wait ceiling past its reading: a hold set for a moment already
// past would be refused.
export async function pressChord(page, first, second) {
  const now = await page.evaluate(() => Date.now());
  await page.clock.pauseAt(now + WAIT_CEILING_MS);
  await page.keyboard.press(first);
  await page.keyboard.press(second);
  await page.clock.resume();
}

/**
 * Waits until the frame takes keys. Its key listeners go in once it is on
 * the page, a task after it is drawn, and a key pressed in between is lost.
 * The command palette's closed dialog joins the frame only after that, once
 * the page is first idle, so the frame takes keys once that dialog is there.
 */
export async function frameTakesKeys(page) {
  await page.getByRole('navigation', { name: 'Main' }).getByRole('link').first().waitFor();
  await page.locator('dialog').filter({ has: page.locator('h2', { hasText: /^Command$/ }) }).waitFor({ state: 'attached' });
}

/**
 * Acts as `role` through the demo's role switch, and returns once the frame
 * is drawn for that role (the top bar names it) and takes keys. A role sent
 * away from the screen it stands on gets a new frame on its own home screen,
 * whose key listeners come back only after that frame is drawn.
 */
export async function actAs(page, role) {
  await page.getByLabel('Demo role').selectOption(role);
  await page.waitForFunction((want) => {
    const select = document.querySelector('header select[title="Demo role"]');
    const label = [...(select?.options ?? [])].find((option) => option.value === want)?.textContent;
    if (select?.value !== want || !label) return false;
    return [...document.querySelectorAll('header [title]')].some((el) => el.getAttribute('title').endsWith(` · ${label}`));
  }, role);
  await frameTakesKeys(page);
}

/** How many toasts holding `text` (in the title or the description) the page has shown so far. */
export function toastsShown(page, text) {
  return page.evaluate((t) => window.__toasts.filter((shown) => shown.includes(t)).length, text);
}

/**
 * Waits until the page has shown `count` toasts holding `text`, however
 * briefly: a toast counts once it has appeared, even if it is gone by now.
 */
export async function toast(page, text, count = 1) {
  await page.waitForFunction(
    ([t, n]) => window.__toasts.filter((shown) => shown.includes(t)).length >= n,
    [text, count],
    { timeout: WAIT_CEILING_MS },
  );
}

/** What the fake backend of the live build has been asked, oldest first. */
export async function backendRequests() {
  const response = await fetch(`${buildFacts().backendUrl}/__requests`);
  return response.json();
}

/** Forgets the fake backend's recorded requests. */
export async function resetBackendRequests() {
  await fetch(`${buildFacts().backendUrl}/__reset`, { method: 'POST' });
}

/**
 * Follows an in-app link to `hash` the way a link inside a rendered document
 * does: a plain anchor in the page, clicked, so the router sees a navigation
 * after the first load rather than a cold start.
 */
export async function followInAppLink(page, hash) {
  await page.evaluate((href) => {
    document.querySelector('[data-e2e-link]')?.remove();
    const link = document.createElement('a');
    link.href = href;
    link.textContent = 'in-app link';
    link.setAttribute('data-e2e-link', '');
    document.querySelector('main').append(link);
  }, hash);
  await page.locator('[data-e2e-link]').click();
}

/**
 * Each run of `pattern` (a regular expression's source) in the element's
 * text that the layout has spread over more than one line. Runs in the page:
 * pass it to `locator.evaluate` with the source.
 */
export function brokenRuns(el, source) {
  const pattern = new RegExp(source, 'gu');
  const broken = [];
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const match of node.data.matchAll(pattern)) {
      const range = document.createRange();
      range.setStart(node, match.index);
      range.setEnd(node, match.index + match[0].length);
      const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
      if (lines.size > 1) broken.push(match[0]);
    }
  }
  return broken;
}
