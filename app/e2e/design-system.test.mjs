// The style sheet end to end: a test-only page with a representative set of
// components, built here into its own folder (never the shipped build), read
// back through the browser's computed styles in both palettes.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import path from 'node:path';
import { APP_DIR, outDirOf } from './builds.mjs';
import { launchBrowser, nextFrames, openApp, serveBuild } from './support.mjs';

const PAGE = 'e2e/pages/design-system.html';

async function buildFixture() {
  const { build } = await import('vite');
  const outDir = outDirOf('design-system');
  rmSync(outDir, { recursive: true, force: true });
  await build({
    root: APP_DIR,
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
      sourcemap: false,
      rollupOptions: { input: path.join(APP_DIR, PAGE) },
    },
  });
  return outDir;
}

const hex = (value) => {
  const n = Number.parseInt(value.slice(1), 16);
  return `rgb(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255})`;
};

/** Computed colours of the fixture's landmarks under whatever palette is live. */
async function readPalette(page) {
  // Controls transition their colours; read the settled values.
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
  return page.evaluate(() => {
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    const root = getComputedStyle(document.documentElement);
    return {
      ground: style('body').backgroundColor,
      text: style('body').color,
      card: style('[data-testid="card"]').backgroundColor,
      cardBorder: style('[data-testid="card"]').borderTopColor,
      primaryGround: style('[data-testid="primary"]').backgroundColor,
      primaryText: style('[data-testid="primary"]').color,
      mutedLabel: style('[data-testid="muted-label"]').color,
      lineToken: root.getPropertyValue('--line').trim(),
      scheme: root.colorScheme,
    };
  });
}

describe('design tokens in the browser', () => {
  let browser;
  let server;
  let app;
  before(async () => {
    server = await serveBuild(await buildFixture());
    browser = await launchBrowser();
    app = await openApp(browser, `${server.url}${PAGE}`, { waitFor: '[data-testid="card"]' });
  });
  after(async () => {
    await app?.close();
    await browser?.close();
    await server?.close();
  });

  const setTheme = (theme) =>
    app.page.evaluate((value) => {
      if (value === null) document.documentElement.removeAttribute('data-theme');
      else document.documentElement.setAttribute('data-theme', value);
    }, theme);

  it('paints the light set', async () => {
    await app.page.emulateMedia({ colorScheme: 'light' });
    await setTheme('light');
    assert.deepEqual(await readPalette(app.page), {
      ground: hex('#faf7f2'),
      text: hex('#311a0e'),
      card: hex('#ffffff'),
      cardBorder: hex('#e1d8cb'),
      primaryGround: hex('#0a0a0a'),
      primaryText: hex('#faf7f2'),
      mutedLabel: hex('#6f5a4d'),
      lineToken: '#e1d8cb',
      scheme: 'light',
    });
  });

  it('paints the full dark set under a light system preference, with the fill inverted', async () => {
    await app.page.emulateMedia({ colorScheme: 'light' });
    await setTheme('dark');
    assert.deepEqual(await readPalette(app.page), {
      ground: hex('#0a0a0a'),
      text: hex('#f5f1ec'),
      card: hex('#141210'),
      cardBorder: hex('#2c2724'),
      primaryGround: hex('#faf7f2'),
      primaryText: hex('#0a0a0a'),
      mutedLabel: hex('#a2907f'),
      lineToken: '#2c2724',
      scheme: 'dark',
    });
  });

  it('before the theme is stamped, a dark preference changes only ground, ink and scheme', async () => {
    await setTheme(null);
    await app.page.emulateMedia({ colorScheme: 'dark' });
    const unstamped = await readPalette(app.page);
    assert.equal(unstamped.ground, hex('#0a0a0a'));
    assert.equal(unstamped.text, hex('#f5f1ec'));
    assert.equal(unstamped.scheme, 'dark');
    assert.equal(unstamped.lineToken, '#e1d8cb');
    assert.equal(unstamped.card, hex('#ffffff'));
    await setTheme('light');
    assert.equal((await readPalette(app.page)).ground, hex('#faf7f2'));
  });

  it('loads the bundled faces from the page itself and nothing from elsewhere', async () => {
    await app.page.evaluate(() => document.fonts.ready);
    const faces = await app.page.evaluate(() => ({
      body: getComputedStyle(document.body).fontFamily,
      inter: document.fonts.check('500 13px "Inter Variable"'),
      mono: document.fonts.check('11px "JetBrains Mono Variable"'),
    }));
    assert.match(faces.body, /^"Inter Variable"/);
    assert.equal(faces.inter, true);
    assert.equal(faces.mono, true);
    const origin = new URL(app.page.url()).origin;
    assert.deepEqual(app.requests.filter((url) => new URL(url).origin !== origin), []);
    assert.ok(app.requests.some((url) => url.endsWith('.woff2')), 'no font file was requested');
    assert.deepEqual(app.errors, []);
    assert.deepEqual(await app.cspViolations(), []);
  });

  it('a dialog traps focus, closes on Escape and hands focus back to its opener', async () => {
    const { page } = app;
    const opener = page.getByTestId('open-dialog');
    await opener.focus();
    await opener.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Confirm' });
    await dialog.waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.tagName), 'DIALOG');
    // The page behind is inert: Tab cycles through the dialog's controls and,
    // in a browser, the browser's own chrome (focus then sits on no element
    // of the page), never through the screen underneath.
    const seen = [];
    for (let i = 0; i < 8; i++) {
      await page.keyboard.press('Tab');
      seen.push(
        await page.evaluate(() => {
          const active = document.activeElement;
          if (!active || active === document.body) return 'outside the page';
          return active.closest('dialog') ? `dialog ${active.tagName.toLowerCase()}` : `page ${active.tagName.toLowerCase()}`;
        }),
      );
    }
    assert.deepEqual(seen.filter((where) => where.startsWith('page')), [], seen.join(', '));
    assert.ok(seen.lastIndexOf('dialog button') > seen.indexOf('outside the page'), `focus did not wrap: ${seen.join(', ')}`);
    const backdrop = await page.evaluate(() => getComputedStyle(document.querySelector('dialog'), '::backdrop').backgroundColor);
    assert.notEqual(backdrop, 'rgba(0, 0, 0, 0)');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'hidden' });
    assert.equal(await page.evaluate(() => document.activeElement?.dataset.testid), 'open-dialog');
  });

  it('a locked choice set keeps its choice against clicks and keys', async () => {
    const { page } = app;
    await page.getByText('Month').click({ force: true });
    await page.getByRole('radio', { name: 'Week' }).focus();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Space');
    await nextFrames(page);
    assert.equal(await page.getByRole('radio', { name: 'Week' }).isChecked(), true);
    assert.equal(await page.getByRole('radio', { name: 'Month' }).isChecked(), false);
  });
});
