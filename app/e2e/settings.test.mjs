import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { installPausedClock, launchBrowser, openApp, toast } from './support.mjs';
import { installFakeShell, shellCalls } from './fake-shell.mjs';

const main = (page) => page.locator('main');
const panel = (page, title) => main(page).locator('section, div').filter({ has: page.getByRole('heading', { name: title, exact: true }) }).last();
const appearanceSentence = (page) => main(page).locator('p[aria-live="polite"]').first().innerText();

describe('settings in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('shows every block; Appearance follows the machine and the choice, and the top-bar toggle flips it', async () => {
    const app = await openApp(browser, 'demo', {
      hash: '#/settings',
      setup: (page) => page.emulateMedia({ colorScheme: 'light' }),
    });
    try {
      const { page } = app;
      await page.getByRole('heading', { level: 2, name: 'Settings' }).waitFor();
      await page.getByText('What varies per machine, not per build. Everything workspace-shaped is compiled in.').waitFor();
      for (const title of ['Appearance', 'Plim repo', 'Updates', 'Session', 'About'])
        await main(page).getByRole('heading', { name: title, exact: true }).waitFor();
      await main(page)
        .getByText(
          "Read your team's actual live commit instead of the docs bundled into this build. Nothing here is required — the Playbook and the guide already work with nothing set.",
          { exact: true },
        )
        .waitFor();

      assert.equal(await appearanceSentence(page), 'Following this machine — currently light. The app changes with it, without a restart.');
      await page.emulateMedia({ colorScheme: 'dark' });
      await page.waitForFunction(() => document.querySelector('main p[aria-live="polite"]')?.textContent.includes('currently dark'));
      await main(page).getByText('Light', { exact: true }).click();
      assert.equal(await appearanceSentence(page), "Held at light, ignoring this machine's dark setting.");
      await page.emulateMedia({ colorScheme: 'light' });
      await page.waitForFunction(() => document.querySelector('main p[aria-live="polite"]')?.textContent.startsWith('Held at light, which is'));
      assert.equal(await appearanceSentence(page), 'Held at light, which is what this machine is set to.');

      const toggle = page.getByRole('button', { name: 'Switch to dark theme' });
      await toggle.click();
      await page.getByRole('button', { name: 'Switch to light theme' }).waitFor();
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
      assert.equal(await appearanceSentence(page), "Held at dark, ignoring this machine's light setting.");

      // About, in a build without a backend.
      const about = await main(page).getByText('Platform', { exact: true }).locator('..').innerText();
      assert.match(about, /Linux/);
      await main(page).getByText('Demo — no backend', { exact: true }).waitFor();
      await main(page).getByText('The app is a face, never a dependency — close it and every build still runs unchanged.').waitFor();
      assert.match(await main(page).getByText('Feed', { exact: true }).locator('..').innerText(), /—/);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('keeps a typed repo path, trimmed, across a reload', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/settings' });
    try {
      const { page } = app;
      const input = page.getByPlaceholder('/Users/you/tolvaran-plim');
      const save = main(page).getByRole('button', { name: 'Save', exact: true });
      assert.equal(await save.isDisabled(), true);
      await input.fill('  /home/casey/tolvaran-plim  ');
      await save.click();
      await toast(page, 'Repo path saved');
      assert.equal(await save.isDisabled(), true);
      await page.reload();
      await page.getByPlaceholder('/Users/you/tolvaran-plim').waitFor();
      await page.waitForFunction(() => document.querySelector('input[placeholder="/Users/you/tolvaran-plim"]')?.value === '/home/casey/tolvaran-plim');
      await main(page).getByText('Kept in this browser’s local storage').waitFor();
      await main(page).getByRole('button', { name: 'Clear', exact: true }).click();
      await toast(page, 'Repo path cleared');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('?focus=updates brings the Updates block to the top and focuses its first enabled button, each time it arrives', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/settings?focus=updates' });
    try {
      const { page } = app;
      await page.locator('#settings-updates').waitFor();
      const landing = () =>
        page.evaluate(() => {
          const region = document.getElementById('settings-updates');
          const scroller = document.querySelector('main');
          return {
            top: Math.round(region.getBoundingClientRect().top - scroller.getBoundingClientRect().top),
            scrolled: scroller.scrollTop > 0,
            focused: document.activeElement?.textContent ?? null,
            inRegion: region.contains(document.activeElement),
          };
        });
      await page.waitForFunction(() => document.querySelector('main').scrollTop > 0);
      const first = await landing();
      assert.deepEqual([first.inRegion, first.focused], [true, 'Check for updates']);
      assert.ok(first.top <= 64, `the block starts the scroll region (${first.top} px)`);

      await page.evaluate(() => (window.location.hash = '#/pipeline'));
      await page.getByText(/^The pipeline ·/).waitFor();
      await page.evaluate(() => (window.location.hash = '#/settings?focus=updates'));
      await page.waitForFunction(() => document.querySelector('main')?.scrollTop > 0);
      const again = await landing();
      assert.ok(again.top <= 64);
      assert.equal(again.focused, 'Check for updates');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});

describe('updates inside a fake shell of a build without a feed', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  // Settings inside the fake shell of a build without a feed, its clock paused.
  const openSettingsInShell = () =>
    openApp(browser, 'demo', {
      hash: '#/settings',
      setup: async (page) => {
        await installPausedClock(page, '2026-09-01T10:00:00Z');
        await installFakeShell(page);
      },
    });

  it('checks nothing: the button is disabled with its reason, Last checked stays Never and the block stays put', async () => {
    const app = await openSettingsInShell();
    try {
      const { page } = app;
      const region = page.locator('#settings-updates');
      await region.getByText('This build has no update feed, so it cannot check for updates.', { exact: true }).waitFor();
      const button = region.getByRole('button', { name: 'Check for updates' });
      const lastChecked = region.getByText('Last checked', { exact: true }).locator('..');
      // Where the block sits in the scrolled page, whatever the scroll: a click scrolls its button into view.
      const box = () =>
        region.evaluate((el) => {
          const scroller = document.querySelector('main');
          const r = el.getBoundingClientRect();
          return JSON.stringify({ top: r.top - scroller.getBoundingClientRect().top + scroller.scrollTop, height: r.height });
        });
      const before = await box();
      assert.equal(await button.isDisabled(), true);
      assert.equal(await button.locator('..').getAttribute('title'), 'This build has no update feed, so it cannot check for updates.');
      await page.clock.runFor(6_000);
      // A disabled button takes no click; whatever one could start would run on the clock.
      await button.click({ force: true });
      await page.clock.runFor(1_000);
      assert.match(await lastChecked.innerText(), /Never/);
      assert.equal(await box(), before);
      assert.deepEqual((await shellCalls(page)).map((call) => call.command).filter((command) => command.startsWith('plugin:updater|')), []);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('gives the reason of the disabled button in one tooltip: the web view finds no title under the pointer while the bubble shows', async () => {
    const app = await openSettingsInShell();
    try {
      const { page } = app;
      const reason = 'This build has no update feed, so it cannot check for updates.';
      const region = page.locator('#settings-updates');
      const button = region.getByRole('button', { name: 'Check for updates' });
      await region.getByText(reason, { exact: true }).waitFor();
      // The title the web view would show for what is under the pointer: the nearest one up the tree.
      const titleUnderPointer = () => button.evaluate((el) => el.closest('[title]')?.getAttribute('title') ?? null);
      assert.equal(await titleUnderPointer(), reason);

      await button.scrollIntoViewIfNeeded();
      const box = await button.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.clock.runFor(500);
      await page.getByRole('tooltip').filter({ hasText: reason }).waitFor();
      assert.equal(await titleUnderPointer(), null);

      // Away from it, the static page carries the reason again.
      await page.mouse.move(box.x + box.width / 2, box.y - 200);
      await page.getByRole('tooltip').waitFor({ state: 'detached' });
      assert.equal(await titleUnderPointer(), reason);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});

// A build with a backend has a feed: the live build, whose feed the fake shell answers.
// A browser each, so that neither test finds the other's session.
describe('updates inside a fake shell offering 0.9.0', () => {
  let browser;
  beforeEach(async () => {
    browser = await launchBrowser();
  });
  afterEach(async () => {
    await browser?.close();
  });

  const offerUpdate = async (page) => {
    // Paused from the start: the 5 s check runs only when the test moves the clock.
    await installPausedClock(page, '2026-09-01T10:00:00Z');
    await installFakeShell(page, (call, { emit }) => {
      switch (call.command) {
        case 'plugin:updater|check':
          return { ok: true, value: { handle: 7, version: 'v0.9.0', notes: 'Faster board.\n<b>Not markup</b>', date: '2026-09-01T00:00:00Z' } };
        case 'plugin:updater|download':
          // Not through a timer: the page's timers wait on the test's clock.
          queueMicrotask(() => {
            emit('updater:download:7', { event: 'Started', data: { contentLength: 4 } });
            emit('updater:download:7', { event: 'Progress', data: { chunkLength: 4 } });
            emit('updater:download:7', { event: 'Finished' });
          });
          return { ok: true, value: null };
        default:
          return undefined;
      }
    });
  };

  const signIn = async (page) => {
    await page.getByLabel('Email').fill('owner@studio.test');
    await page.getByLabel('Password').fill('owner-password');
    await page.getByRole('button', { name: 'Sign in' }).click();
  };

  it('announces the verified update after 5 s, stays dismissed, and restarts by installing then relaunching', async () => {
    const app = await openApp(browser, 'live', { hash: '#/settings?focus=updates', setup: offerUpdate });
    try {
      const { page } = app;
      await signIn(page);
      const banner = page.getByRole('status').filter({ hasText: 'Update ready' });
      await page.locator('#settings-updates').waitFor();
      // Inside the shell the Check button is enabled, and the landing focuses it.
      await page.waitForFunction(() => document.activeElement?.textContent === 'Check for updates');
      await page.clock.runFor(4_900);
      assert.equal(await banner.count(), 0);
      await page.clock.runFor(200);
      await banner.waitFor();
      assert.match(await banner.innerText(), /v0\.9\.0/);
      await banner.getByText('Faster board. <b>Not markup</b>').or(banner.getByText(/Faster board\.\s+<b>Not markup<\/b>/)).waitFor();
      assert.equal(await banner.locator('b').count(), 0);
      await main(page).getByText('0.9.0 is downloaded and ready. It installs when you restart.').waitFor();
      assert.equal(await main(page).getByRole('button', { name: 'Check for updates' }).isDisabled(), true);

      await banner.getByRole('button', { name: 'Dismiss until later' }).click();
      await banner.waitFor({ state: 'detached' });
      await page.evaluate(() => (window.location.hash = '#/pipeline'));
      await page.getByText(/^The pipeline ·/).waitFor();
      assert.equal(await banner.count(), 0);
      assert.deepEqual(
        (await shellCalls(page)).map((call) => call.command).filter((command) => command.startsWith('plugin:updater|')),
        ['plugin:updater|check', 'plugin:updater|download'],
      );
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('Restart installs, then relaunches', async () => {
    const app = await openApp(browser, 'live', { hash: '#/pipeline', setup: offerUpdate });
    try {
      const { page } = app;
      await signIn(page);
      await page.getByText(/^The pipeline ·/).waitFor();
      await page.clock.runFor(5_100);
      const banner = page.getByRole('status').filter({ hasText: 'Update ready' });
      await banner.getByRole('button', { name: 'Restart to update' }).click();
      await page.waitForFunction(() => window.__fakeShell.commands().includes('plugin:process|restart'));
      const commands = (await shellCalls(page)).map((call) => call.command).filter((command) => /^plugin:(updater|process)\|/.test(command));
      assert.deepEqual(commands, ['plugin:updater|check', 'plugin:updater|download', 'plugin:updater|install', 'plugin:process|restart']);
      assert.equal((await shellCalls(page)).find((call) => call.command === 'plugin:updater|install').args.handle, 7);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
