import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openApp } from './support.mjs';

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
});
