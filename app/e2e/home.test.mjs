import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { WAIT_CEILING_MS, actAs, launchBrowser, openApp } from './support.mjs';

const NOW = new Date('2026-09-01T10:00:00Z');
const freeze = (page) => page.clock.setFixedTime(NOW);
const main = (page) => page.locator('main');
const needsPanel = (page) => page.getByRole('region', { name: 'Needs attention' });

/** The count the rail's Home row reads out, 0 when it draws none. */
async function railCount(page) {
  const name = await page.getByRole('navigation', { name: 'Main' }).getByRole('link', { name: /^Home/ }).innerText();
  const match = /(\d+)\s*$/.exec(name.split('\n')[1] ?? '');
  return match ? Number(match[1]) : 0;
}

// The rail's count is drawn by its own chunk once its reads land, which can
// be a moment after the panel: wait for it to settle on the expected number.
async function railCountSettles(page, expected, within = WAIT_CEILING_MS) {
  const deadline = Date.now() + within;
  let count = await railCount(page);
  while (count !== expected && Date.now() < deadline) {
    await page.waitForTimeout(50);
    count = await railCount(page);
  }
  return count;
}

// The panel draws once its first reads are in; the paper, the rates and the
// change orders land after it, each adding its rows. The titles are read once
// they are the ones wanted, or once the wait gives up, so a miss still shows
// what was there.
async function rowTitlesSettle(page, want) {
  await page
    .waitForFunction(
      (titles) => {
        const panel = document.getElementById('home-needs');
        const shown = [...(panel?.querySelectorAll('li a') ?? [])].map((a) => a.innerText);
        return JSON.stringify(shown) === JSON.stringify(titles);
      },
      want,
      { timeout: WAIT_CEILING_MS },
    )
    .catch(() => {});
  return needsPanel(page).locator('li a').allInnerTexts();
}

describe('the home hub in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('greets the owner with the books, the paper and the stalled builds, and the rail counts what the panel lists, also after midnight', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/home', setup: freeze });
    try {
      const { page } = app;
      await page.getByText('The studio · Tuesday 1 September').waitFor();
      assert.equal(await main(page).getByRole('heading', { level: 2 }).first().innerText(), 'Good morning, Maya.');
      const expected = [
        'Olive Row Bistro — ₪1,200 overdue',
        '2 invoices to raise',
        '1 contract awaiting your signature',
        '2 accepted change orders with no brief amendment',
        'The founders’ agreement is not signed',
        'Kettle & Crumb website has not moved in 18 days',
        'Saffron Street ordering has not moved in 16 days',
        'USD, EUR, GBP rates are stale',
      ];
      assert.deepEqual(await rowTitlesSettle(page, expected), expected);
      const labels = await needsPanel(page).locator('span', { hasText: / · \d+$/ }).allTextContents();
      assert.deepEqual(labels, ['Money · 2', 'Paper · 3', 'Work · 2', 'Housekeeping · 1']);
      await needsPanel(page).getByText('5 days past due — past the three-day line; work pauses.').waitFor();
      await needsPanel(page).getByText('Change order · Gift-card page · Retainer · 2026-09').waitFor();
      await needsPanel(page).getByText('Drafted and unsigned by the studio — a draft without it cannot be sent.').waitFor();
      await needsPanel(page).getByText('Every converted total on Costs, Insights and Economics is read through them.').waitFor();
      assert.equal(await needsPanel(page).getByText('Kettle & Crumb · stage 2.').count(), 1);
      await main(page).getByText('8 things want you today. Every row below opens the screen that resolves it.').waitFor();
      assert.equal(await railCountSettles(page, 8), 8);

      // The money strip: three tiles in shekels.
      for (const [label, value, hint] of [
        ['Collected this month', '₪0', 'Banked since the 1st, every kind'],
        ['Outstanding', '₪9,200', 'Invoiced or planned, not yet banked'],
        ['MRR', '₪2,400', 'Contracted monthly, across launched clients'],
      ]) {
        const tile = main(page).locator('div', { has: page.getByText(label, { exact: true }) }).filter({ hasText: hint }).last();
        assert.equal(await tile.getByText(value, { exact: true }).count(), 1, `${label} reads ${value}`);
      }

      // My builds: the agreement chips.
      const builds = page.getByRole('region', { name: 'My builds' });
      assert.equal(await builds.getByTitle('Client agreement — sent').textContent(), 'sent');
      assert.equal(await builds.getByTitle('Client agreement — signed').textContent(), 'signed');

      // A paper row opens the screen that resolves it.
      await needsPanel(page).getByRole('link', { name: 'The founders’ agreement is not signed' }).click();
      await page.waitForFunction(() => window.location.hash === '#/contracts?kind=internal');
      await page.goBack();
      await needsPanel(page).getByText('USD, EUR, GBP rates are stale').waitFor();

      // The machine stays open overnight; the next morning the window is focused again.
      await page.clock.setFixedTime(new Date('2026-09-03T10:00:00Z'));
      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      await page.getByText('The studio · Thursday 3 September').waitFor();
      await needsPanel(page).getByText('Olive Row Bistro website has not moved in 15 days').waitFor();
      const count = await needsPanel(page).locator('li').count();
      await page.waitForFunction((n) => new RegExp(`${n} things need you`).test(document.querySelector('nav[aria-label="Main"]')?.textContent ?? ''), count);
      assert.equal(await railCount(page), count);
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
      // Rows land with their reads (a gate's verdict comes after the board's),
      // on the panel and the rail alike: both are read in the one look.
      const agreeing = () => {
        const listed = document.getElementById('home-needs')?.querySelectorAll('li').length ?? 0;
        const said = listed === 1 ? '1 thing needs you' : `${listed} things need you`;
        const rail = document.querySelector('nav[aria-label="Main"]')?.textContent ?? '';
        return listed > 0 && new RegExp(`(^|\\D)${said}`).test(rail);
      };
      const agreed = await page.waitForFunction(agreeing, null, { timeout: WAIT_CEILING_MS }).then(
        () => true,
        () => false,
      );
      assert.ok(agreed, `the rail reads ${await railCount(page)} while the panel lists ${await needsPanel(page).locator('li').count()}`);
      await row.click();
      await page.waitForFunction(() => window.location.hash === '#/evidence');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
