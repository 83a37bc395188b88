import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openApp } from './support.mjs';

const NOW = new Date('2026-09-01T10:00:00Z');
const freeze = (page) => page.clock.setFixedTime(NOW);
const main = (page) => page.locator('main');
const needsPanel = (page) => page.getByRole('region', { name: 'Needs attention' });

async function actAs(page, role) {
  await page.getByLabel('Demo role').selectOption(role);
  await page.waitForFunction((v) => document.querySelector('select')?.value === v, role);
}

/** The count the rail's Home row reads out, 0 when it draws none. */
async function railCount(page) {
  const name = await page.getByRole('navigation', { name: 'Main' }).getByRole('link', { name: /^Home/ }).innerText();
  const match = /(\d+)\s*$/.exec(name.split('\n')[1] ?? '');
  return match ? Number(match[1]) : 0;
}

describe('the home hub in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('greets the owner with the studio’s stalled builds, and the rail counts what the panel lists, also after midnight', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/home', setup: freeze });
    try {
      const { page } = app;
      await page.getByText('The studio · Tuesday 1 September').waitFor();
      assert.equal(await main(page).getByRole('heading', { level: 2 }).first().innerText(), 'Good morning, Maya.');
      await needsPanel(page).getByText('Saffron Street ordering has not moved in 16 days').waitFor();
      const titles = await needsPanel(page).locator('li a').allInnerTexts();
      assert.deepEqual(titles, ['Kettle & Crumb website has not moved in 18 days', 'Saffron Street ordering has not moved in 16 days']);
      assert.equal(await needsPanel(page).getByText('Kettle & Crumb · stage 2.').count(), 1);
      await main(page).getByText('2 things want you today. Every row below opens the screen that resolves it.').waitFor();
      assert.equal(await railCount(page), 2);

      // The machine stays open overnight; the next morning the window is focused again.
      await page.clock.setFixedTime(new Date('2026-09-03T10:00:00Z'));
      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      await page.getByText('The studio · Thursday 3 September').waitFor();
      await needsPanel(page).getByText('Olive Row Bistro website has not moved in 15 days').waitFor();
      assert.equal(await needsPanel(page).locator('li').count(), 3);
      await page.waitForFunction(() => /3 things need you/.test(document.querySelector('nav[aria-label="Main"]')?.textContent ?? ''));
      assert.equal(await railCount(page), 3);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('hands a release manager the build at Release, which leads to Evidence', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/home', setup: freeze });
    try {
      const { page } = app;
      await needsPanel(page).waitFor();
      await actAs(page, 'release_manager');
      await page.getByText(/^Your releases · /).waitFor();
      const row = needsPanel(page).getByRole('link', { name: 'Saffron Street ordering is at Release' });
      await row.waitFor();
      assert.equal(await railCount(page), await needsPanel(page).locator('li').count());
      await row.click();
      await page.waitForFunction(() => window.location.hash === '#/evidence');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
