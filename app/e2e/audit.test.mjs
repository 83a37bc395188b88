import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { followInAppLink, launchBrowser, openApp } from './support.mjs';

const NOW = new Date('2026-09-01T10:00:00Z');
const freeze = (page) => page.clock.setFixedTime(NOW);
const main = (page) => page.locator('main');
const logRows = (page) => main(page).locator('section', { has: page.getByRole('heading', { name: 'Log' }) }).locator('li > button[aria-expanded]');

describe('the audit log in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('lists the seeded writes newest first, opens a diff and follows a projects row to its project', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/audit', setup: freeze });
    try {
      const { page } = app;
      await page.getByRole('heading', { level: 2, name: 'Audit' }).waitFor();
      await logRows(page).first().waitFor();
      const summaries = (await logRows(page).allInnerTexts()).slice(0, 3).map((t) => t.split('\n').at(-1));
      assert.deepEqual(summaries, [
        'maya@tolvaran.example changed payment_2_paid on clients',
        'eli@tolvaran.example created a client_interactions row',
        'maya@tolvaran.example changed ils_rate on exchange_rates',
      ]);

      const projectsRow = logRows(page).filter({ hasText: 'on projects' }).first();
      await projectsRow.click();
      assert.equal(await projectsRow.getAttribute('aria-expanded'), 'true');
      const opened = projectsRow.locator('xpath=..');
      assert.match(await opened.innerText(), /status\s*active\s*→\s*launched/);
      await opened.getByRole('link', { name: 'Open the row' }).click();
      await page.waitForFunction(() => window.location.hash === '#/projects/dem00000-0000-4000-8000-0000000000b9');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('filters by action from the select into the address, and Clear filters empties it', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/audit', setup: freeze });
    try {
      const { page } = app;
      await logRows(page).first().waitFor();
      await page.getByLabel('Action').selectOption('delete');
      await page.waitForFunction(() => window.location.hash === '#/audit?action=delete');
      await page.waitForFunction(() => document.querySelectorAll('main li > button[aria-expanded]').length === 1);
      assert.match(await logRows(page).first().innerText(), /deleted a pricing_add_ons row/);
      await page.getByRole('button', { name: 'Clear filters' }).click();
      await page.waitForFunction(() => window.location.hash === '#/audit');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('drops malformed filters from an address reached inside the app, and Back and Forward keep it clean', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline', setup: freeze });
    try {
      const { page } = app;
      await page.getByRole('heading', { level: 1, name: 'Pipeline' }).waitFor();
      await followInAppLink(page, `#/audit?actor=${'a'.repeat(35)}&action=purge&table=Docs`);
      await page.waitForFunction(() => window.location.hash === '#/audit');
      await logRows(page).first().waitFor();
      assert.ok(!(await page.getByLabel('Table').locator('option').allInnerTexts()).includes('Docs'));
      assert.equal(await page.getByLabel('Table').inputValue(), '');
      assert.equal(await page.getByLabel('Action').inputValue(), '');
      assert.equal(await page.getByLabel('Actor id').inputValue(), '');
      assert.equal(await page.getByRole('button', { name: 'Clear filters' }).count(), 0);

      // The cleaned address replaced the raw one: Back leaves the log, Forward returns to it clean.
      await page.goBack();
      await page.waitForFunction(() => window.location.hash === '#/pipeline');
      await page.goForward();
      await page.waitForFunction(() => window.location.hash === '#/audit');
      await logRows(page).first().waitFor();
      assert.equal(await page.getByRole('button', { name: 'Clear filters' }).count(), 0);

      // An address typed while the app runs is judged the same way; a sound key survives.
      await page.evaluate(() => {
        window.location.hash = '#/audit?action=delete&table=Docs';
      });
      await page.waitForFunction(() => window.location.hash === '#/audit?action=delete');
      await page.waitForFunction(() => document.querySelectorAll('main li > button[aria-expanded]').length === 1);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
