import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { WAIT_CEILING_MS, launchBrowser, nextFrames, openApp } from './support.mjs';

// The seeded project at QA review (stage 5).
const REVIEW_PROJECT = 'dem00000-0000-4000-8000-0000000000b1';

const rail = (page) => page.getByRole('navigation', { name: 'Main' });

/** Records the labels of the current rail rows after every change to the rail, from now on. */
async function watchCurrentRows(page) {
  await page.evaluate(() => {
    const nav = document.querySelector('nav[aria-label="Main"]');
    const current = () => [...nav.querySelectorAll('[aria-current="page"]')].map((row) => row.textContent.trim());
    window.__railSamples = [current()];
    window.__railObserver = new MutationObserver(() => window.__railSamples.push(current()));
    window.__railObserver.observe(nav, { subtree: true, childList: true, attributes: true, attributeFilter: ['aria-current'] });
  });
}

const scrollTop = (page) => page.evaluate(() => document.getElementById('main').scrollTop);

/** Scrolls the main region to `top` (or as far as it goes) and answers where it stands. */
async function scrollMainTo(page, top) {
  await page.evaluate((y) => {
    document.getElementById('main').scrollTop = y;
  }, top);
  return scrollTop(page);
}

/** Waits until the screen titled `title` has drawn its content: nothing spinning, and more of it than the window holds. */
async function drawn(page, title) {
  await page.getByRole('heading', { level: 1, name: title }).waitFor();
  await page.waitForFunction(
    () => {
      const main = document.getElementById('main');
      return !main.querySelector('.ui-spin') && main.querySelector('h2, h3') !== null && main.scrollHeight > main.clientHeight + 200;
    },
    null,
    { timeout: WAIT_CEILING_MS },
  );
}

async function currentRowSamples(page) {
  return page.evaluate(() => {
    window.__railObserver.disconnect();
    return window.__railSamples;
  });
}

describe('the navigation rail in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('keeps exactly one row current at every moment of a move from a project to Settings and back', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/projects/${REVIEW_PROJECT}` });
    try {
      const { page } = app;
      await page.getByRole('heading', { level: 1, name: 'Project' }).waitFor();
      await rail(page).getByRole('link', { name: 'Pipeline' }).waitFor();

      await watchCurrentRows(page);
      await rail(page).getByRole('link', { name: 'Settings' }).click();
      await page.getByRole('heading', { level: 2, name: 'Settings' }).waitFor();
      await page.goBack();
      await page.getByRole('heading', { level: 1, name: 'Project' }).waitFor();
      const samples = await currentRowSamples(page);

      assert.ok(samples.length > 1, 'the rail changed while it was watched');
      for (const rows of samples) assert.equal(rows.length, 1, `current rows at one moment: ${JSON.stringify(rows)}`);
      assert.deepEqual([samples[0], samples.find((rows) => rows[0] !== 'Pipeline'), samples.at(-1)], [['Pipeline'], ['Settings'], ['Pipeline']]);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('opens another screen at its top, and keeps the place when only the search changes', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/projects/${REVIEW_PROJECT}` });
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1024, height: 640 });
      await drawn(page, 'Project');
      assert.equal(await scrollMainTo(page, 150), 150);
      // The history drawer's address: the same screen, another search, then the search spent.
      await page.evaluate((id) => {
        window.location.hash = `#/projects/${id}?focus=history`;
      }, REVIEW_PROJECT);
      await page.getByRole('dialog', { name: 'Transition history' }).waitFor();
      await page.waitForFunction((id) => window.location.hash === `#/projects/${id}`, REVIEW_PROJECT, { timeout: WAIT_CEILING_MS });
      await nextFrames(page);
      assert.equal(await scrollTop(page), 150, 'a change of search keeps the place');
      await page.keyboard.press('Escape');
      await page.getByRole('dialog', { name: 'Transition history' }).waitFor({ state: 'hidden' });

      for (const [from, to] of [
        ['Insights', 'Home'],
        ['Home', 'Clients'],
      ]) {
        await rail(page).getByRole('link', { name: new RegExp(`^${from}`) }).click();
        await drawn(page, from);
        assert.ok((await scrollMainTo(page, 100_000)) > 200, `${from} scrolls`);
        await rail(page).getByRole('link', { name: new RegExp(`^${to}`) }).click();
        await drawn(page, to);
        assert.equal(await scrollTop(page), 0, `${to} after a scrolled ${from}`);
      }
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
