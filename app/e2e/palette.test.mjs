import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { actAs, frameTakesKeys, launchBrowser, nextFrames, openApp, pressChord } from './support.mjs';

// The seeded project at QA review (stage 5).
const REVIEW_PROJECT = 'dem00000-0000-4000-8000-0000000000b1';
// The seeded project at Planning (stage 2), whose plan is not approved yet.
const PLANNING_PROJECT = 'dem00000-0000-4000-8000-0000000000b2';
const RECENTS_KEY = 'tolvaran-plim:palette-recents';

const paletteDialog = (page) => page.getByRole('dialog', { name: 'Command' });
const field = (page) => page.getByRole('combobox', { name: 'Search commands' });

async function waitForHash(page, want) {
  await page.waitForFunction((w) => window.location.hash === w, want);
}

async function openPalette(page) {
  await page.keyboard.press('Control+k');
  await paletteDialog(page).waitFor();
  await field(page).waitFor();
}

async function groupTitles(page, group) {
  return paletteDialog(page).getByRole('group', { name: group }).getByRole('option').evaluateAll((options) =>
    options.map((o) => o.querySelector('span').textContent),
  );
}

async function activeTitle(page) {
  return page.evaluate(() => {
    const input = document.querySelector('[role="combobox"]');
    const id = input?.getAttribute('aria-activedescendant');
    return id ? document.getElementById(id)?.querySelector('span')?.textContent : null;
  });
}

/** Waits until the highlighted row is the one titled `title`. */
async function highlighted(page, title) {
  await page.waitForFunction((t) => {
    const input = document.querySelector('[role="combobox"]');
    const id = input?.getAttribute('aria-activedescendant');
    return Boolean(id) && document.getElementById(id)?.querySelector('span')?.textContent === t;
  }, title);
}

describe('command palette and shortcuts in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('opens on Control-K, runs one navigation, remembers it, and keys clear then close', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline' });
    try {
      const { page } = app;
      await frameTakesKeys(page);
      // Opened and closed once first, so its script is in: a wrong combination
      // would then draw the dialog within its own key press.
      await openPalette(page);
      await page.keyboard.press('Escape');
      await paletteDialog(page).waitFor({ state: 'hidden' });
      for (const combo of ['Meta+k', 'Control+Shift+k', 'Control+Alt+k']) {
        await page.keyboard.press(combo);
        await nextFrames(page);
        assert.equal(await paletteDialog(page).count(), 0, `${combo} opens nothing`);
      }
      await openPalette(page);
      assert.equal(await page.getByText('Go anywhere in the app, or open a Plim document. Nothing here changes anything.').count(), 1);
      assert.ok(await field(page).evaluate((el) => el === document.activeElement));

      await page.keyboard.type('nb');
      assert.deepEqual(await groupTitles(page, 'New'), ['New brief']);
      while ((await activeTitle(page)) !== 'New brief') await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await waitForHash(page, '#/briefs/new');
      await paletteDialog(page).waitFor({ state: 'hidden' });
      assert.deepEqual(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), RECENTS_KEY)), ['new:brief']);

      await openPalette(page);
      assert.equal(await field(page).inputValue(), '');
      assert.equal((await groupTitles(page, 'New'))[0], 'New brief');

      await page.keyboard.type('zzz qqq');
      await page
        .getByText(
          'Nothing matches “zzz qqq”. The palette searches screens, projects, clients, briefs, contracts, costs, team members, the Knowledge base and the Plim Library — by name, not by the words inside a document.',
        )
        .waitFor();
      await page.keyboard.press('Escape');
      assert.equal(await field(page).inputValue(), '');
      assert.ok(await paletteDialog(page).isVisible());
      await page.keyboard.press('Escape');
      await paletteDialog(page).waitFor({ state: 'hidden' });
      assert.equal(await page.evaluate(() => window.location.hash), '#/briefs/new');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('offers both moves on a stage-5 project and only lands on the control', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/projects/${REVIEW_PROJECT}` });
    try {
      const { page } = app;
      await frameTakesKeys(page);
      await page.getByRole('button', { name: /^Command/ }).click();
      await paletteDialog(page).getByRole('group', { name: 'This project' }).waitFor();
      const here = await groupTitles(page, 'This project');
      assert.ok(here.includes('Advance stage') && here.includes('Send back a stage'), here.join(', '));
      assert.equal((await groupTitles(page, 'Projects')).includes('Olive Row Bistro website'), false);
      await page.keyboard.type('advance');
      await paletteDialog(page).getByRole('option', { name: /Advance stage/ }).click();
      // The project screen lands on the Advance control, focuses it and spends the parameter.
      await page.waitForFunction(() => document.activeElement?.textContent === 'Advance to 6 — Release');
      await waitForHash(page, `#/projects/${REVIEW_PROJECT}`);

      await openPalette(page);
      await page.keyboard.type('new project');
      // Rows of "This project" that hold the letters stand above it: groups keep their order.
      while ((await activeTitle(page)) !== 'New project') await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await page.getByRole('dialog', { name: 'New project' }).waitFor();
      assert.match(await page.evaluate(() => window.location.hash), /^#\/pipeline\?new=project/);
      await page.keyboard.press('Escape');
      await page.getByRole('dialog', { name: 'New project' }).waitFor({ state: 'hidden' });

      await openPalette(page);
      await page.keyboard.type('check for updates');
      await highlighted(page, 'Check for updates');
      await page.keyboard.press('Enter');
      await waitForHash(page, '#/settings?focus=updates');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('from another tab, lands on the move rather than a red check’s remedy above it', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/projects/${PLANNING_PROJECT}` });
    try {
      const { page } = app;
      await frameTakesKeys(page);
      await page.getByRole('tab', { name: 'QA review' }).click();
      await page.getByRole('tab', { name: 'QA review', selected: true }).waitFor();
      await openPalette(page);
      await page.keyboard.type('advance stage');
      await paletteDialog(page).getByRole('option', { name: /Advance stage/ }).click();
      await page.waitForFunction(() => document.activeElement?.textContent === 'Advance to 3 — Build');
      await page.getByRole('tab', { name: 'Overview', selected: true }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Record the plan approval and its link' }).count(), 1);
      await waitForHash(page, `#/projects/${PLANNING_PROJECT}`);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('keeps its place at the top while the list under the field shrinks', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline' });
    try {
      const { page } = app;
      await frameTakesKeys(page);
      await openPalette(page);
      const place = () =>
        page.evaluate(async () => {
          const dialog = document.querySelector('dialog[open]');
          await Promise.all(dialog.getAnimations({ subtree: true }).map((a) => a.finished));
          return { top: Math.round(dialog.getBoundingClientRect().top), rows: dialog.querySelectorAll('[role="option"]').length };
        });
      await paletteDialog(page).getByRole('option').first().waitFor();
      const full = await place();
      await page.keyboard.type('settings');
      await page.waitForFunction((n) => document.querySelectorAll('dialog[open] [role="option"]').length < n, full.rows);
      const few = await place();
      await page.keyboard.type(' zzz');
      await paletteDialog(page).getByText(/^Nothing matches/).waitFor();
      const none = await place();
      assert.ok(few.rows < full.rows, `${full.rows} rows, then ${few.rows}`);
      assert.deepEqual([few.top, none.top], [full.top, full.top]);
      assert.ok(full.top < 200, `the palette opens near the top (${full.top} px)`);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('lands on Check for updates from the palette, and the closing palette leaves focus there', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline' });
    try {
      const { page } = app;
      await frameTakesKeys(page);
      await openPalette(page);
      await page.keyboard.type('check for updates');
      await highlighted(page, 'Check for updates');
      await page.keyboard.press('Enter');
      await waitForHash(page, '#/settings?focus=updates');
      // Settings takes focus while the palette still plays its exit; the
      // palette's focus return, once it is gone, must not take it back.
      await page.waitForFunction(
        () => document.querySelector('dialog[open]') === null && document.activeElement?.textContent === 'Check for updates',
      );
      assert.ok(await page.evaluate(() => document.getElementById('settings-updates').contains(document.activeElement)));
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('hands focus to the screen it opened, not to the rail row clicked before, and back to that row when closed with nothing run', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline' });
    try {
      const { page } = app;
      await frameTakesKeys(page);
      const rail = page.getByRole('navigation', { name: 'Main' });
      const focused = () =>
        page.evaluate(() => {
          const el = document.activeElement;
          return { id: el?.id ?? '', inRail: Boolean(el?.closest('nav[aria-label="Main"]')), text: el?.textContent?.trim() ?? '' };
        });

      await rail.getByRole('link', { name: 'Briefs' }).click();
      await waitForHash(page, '#/briefs');
      await openPalette(page);
      await page.keyboard.press('Escape');
      await paletteDialog(page).waitFor({ state: 'hidden' });
      assert.deepEqual(await focused(), { id: '', inRail: true, text: 'Briefs' }, 'closed with nothing run, focus goes back');

      await openPalette(page);
      await page.keyboard.type('Olive Row Bistro website');
      await highlighted(page, 'Olive Row Bistro website');
      await page.keyboard.press('Enter');
      await waitForHash(page, `#/projects/${REVIEW_PROJECT}`);
      await page.waitForFunction(() => document.querySelector('dialog[open]') === null);
      const landed = await focused();
      assert.deepEqual({ id: landed.id, inRail: landed.inRail }, { id: 'main', inRail: false });
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('leaves a partner only the portal', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline' });
    try {
      const { page } = app;
      await frameTakesKeys(page);
      await actAs(page, 'partner');
      await waitForHash(page, '#/portal');
      await openPalette(page);
      const titles = await paletteDialog(page).getByRole('option').evaluateAll((o) => o.map((x) => x.querySelector('span').textContent));
      assert.deepEqual(titles, ['Portal']);
    } finally {
      await app.close();
    }
  });

  it('jumps on "g" chords, shows the list on "?", and types both into fields', async () => {
    // The page's clock runs as usual; the test moves it on past the chord's
    // 900 ms. On the wall clock, a busy page could take the next key before
    // the expiry it already owes.
    const app = await openApp(browser, 'demo', { hash: '#/pipeline', setup: (page) => page.clock.install() });
    try {
      const { page } = app;
      await frameTakesKeys(page);
      await pressChord(page, 'g', 'h');
      await waitForHash(page, '#/home');

      await page.evaluate(() => (window.location.hash = '#/pipeline'));
      await page.getByRole('heading', { level: 1, name: 'Pipeline' }).waitFor();
      await page.keyboard.press('g');
      await page.clock.fastForward(1000);
      await page.keyboard.press('h');
      await nextFrames(page);
      assert.equal(await page.evaluate(() => window.location.hash), '#/pipeline');

      await page.keyboard.press('?');
      const help = page.getByRole('dialog', { name: 'Shortcuts' });
      await help.waitFor();
      await help.getByText('Every keyboard shortcut this app has — nothing here changes anything.').waitFor();
      await page.keyboard.press('?');
      await help.waitFor({ state: 'hidden' });

      // With the palette open, "g" is a character of its search.
      await openPalette(page);
      await page.keyboard.press('g');
      assert.equal(await field(page).inputValue(), 'g');
      await page.keyboard.press('?');
      assert.equal(await field(page).inputValue(), 'g?');
      assert.equal(await page.getByRole('dialog', { name: 'Shortcuts' }).count(), 0);
      await page.keyboard.press('Escape');
      assert.equal(await field(page).inputValue(), '');
      await page.keyboard.press('Escape');
      await paletteDialog(page).waitFor({ state: 'hidden' });

      // "?" typed into a text field stays there.
      await page.getByLabel('Demo role').waitFor();
      await page.evaluate(() => {
        const input = document.createElement('input');
        input.id = 'typing-probe';
        document.querySelector('main').append(input);
        input.focus();
      });
      await page.keyboard.type('?g');
      assert.equal(await page.locator('#typing-probe').inputValue(), '?g');
      assert.equal(await page.getByRole('dialog', { name: 'Shortcuts' }).count(), 0);
      await page.evaluate(() => document.getElementById('typing-probe').remove());

      // Contracts are not the developer's: the jump there lands on their home.
      await actAs(page, 'dev');
      await pressChord(page, 'g', 'k');
      await waitForHash(page, '#/home');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
