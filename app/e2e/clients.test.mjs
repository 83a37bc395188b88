import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { actAs, launchBrowser, openApp, toast } from './support.mjs';

// A frozen clock: the seeded ledger's months and lateness are facts.
const NOW = new Date('2026-09-01T10:00:00Z');
const freeze = (page) => page.clock.setFixedTime(NOW);
const main = (page) => page.locator('main');

async function openClient(page, name) {
  await page.evaluate(() => (window.location.hash = '#/clients'));
  await main(page).getByRole('heading', { level: 2, name: 'Clients' }).waitFor();
  await main(page).getByRole('button', { name: new RegExp(name) }).first().click();
  await main(page).getByRole('heading', { level: 2, name }).waitFor();
}

describe('clients and money in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('shows the money strip, opens Billing from the address, and New client opens the form', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/clients', setup: freeze });
    try {
      const { page } = app;
      await main(page).getByRole('heading', { level: 2, name: 'Clients' }).waitFor();
      for (const label of ['Collected', 'Outstanding', 'MRR', 'Active clients']) {
        await main(page).locator('header').getByText(label, { exact: true }).first().waitFor();
      }
      await page.evaluate(() => (window.location.hash = '#/clients?focus=billing'));
      await main(page).getByRole('heading', { name: 'To invoice' }).waitFor();
      assert.equal(await main(page).getByRole('tab', { name: 'Billing' }).getAttribute('aria-selected'), 'true');
      await main(page).getByRole('button', { name: 'New client' }).first().click();
      const dialog = page.getByRole('dialog', { name: 'New client' });
      await dialog.getByRole('button', { name: 'Add client' }).waitFor();
      assert.equal(await dialog.getByRole('button', { name: 'Add client' }).isDisabled(), true);
      await dialog.getByLabel(/Business name/).fill('Fig & Vine');
      await dialog.getByRole('button', { name: 'Add client' }).click();
      await main(page).getByRole('heading', { level: 2, name: 'Fig & Vine' }).waitFor();
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('invoices and banks an instalment, and marks and unmarks a retainer month', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/clients', setup: freeze });
    try {
      const { page } = app;
      await openClient(page, 'Kettle & Crumb');
      const money = main(page).locator('#client-money');
      const launch = money.locator('tr', { hasText: 'Launch' });
      await launch.getByRole('button', { name: 'Mark invoiced…' }).click();
      const dialog = page.getByRole('dialog', { name: 'Mark invoiced' });
      await dialog.getByLabel('Invoice number').fill('INV-2044');
      await dialog.getByRole('button', { name: 'Mark invoiced' }).click();
      await launch.getByText('Invoiced', { exact: true }).waitFor();
      await launch.getByText('INV-2044').waitFor();
      await launch.getByRole('button', { name: 'Mark paid' }).click();
      await launch.getByText('Paid', { exact: true }).waitFor();

      await openClient(page, 'Olive Row Bistro');
      const grid = main(page).locator('#clients-retainers');
      await grid.getByRole('button', { name: 'Olive Row Bistro · Sep 2026: Due' }).click();
      await grid.getByRole('button', { name: 'Olive Row Bistro · Sep 2026: Paid' }).click();
      await grid.getByRole('button', { name: 'Olive Row Bistro · Sep 2026: Due' }).waitFor();
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('prices a change order from the catalogue, quotes it and drafts it on the signing rail', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/clients', setup: freeze });
    try {
      const { page } = app;
      await openClient(page, 'Kettle & Crumb');
      await main(page).locator('#client-change-orders').getByRole('button', { name: 'New change order' }).first().click();
      const dialog = page.getByRole('dialog', { name: 'New change order' });
      await dialog.getByLabel('From the price list').selectOption({ label: 'Newsletter sign-up' });
      await dialog.getByRole('button', { name: 'Use this' }).click();
      assert.equal(await dialog.getByLabel(/Quoted amount/).inputValue(), '1200');
      await dialog.getByText('Below the threshold and no change to the retainer — this one can be accepted on a recorded note.').waitFor();
      await dialog.getByLabel(/Quoted amount/).fill('1500');
      await dialog.getByText('This is at or above the 1500 ₪ threshold, so it is signed rather than recorded.').waitFor();
      await dialog.getByRole('button', { name: 'Quote' }).click();
      const row = main(page).locator('#client-change-orders tr', { hasText: 'Newsletter sign-up' });
      await row.getByText('Quoted', { exact: true }).waitFor();
      assert.equal(await row.getByRole('button', { name: 'Record acceptance…' }).isDisabled(), true);
      await row.getByRole('button', { name: 'Send for signature' }).click();
      await toast(page, 'Drafted on the signing rail');
      await row.getByText(/contract draft/).waitFor();
      assert.equal(await row.getByRole('button', { name: 'Send for signature' }).count(), 0);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('says under a capped field that it is full, whether in a dialog or in a row beside its button', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/clients', setup: freeze });
    try {
      const { page } = app;
      await openClient(page, 'Kettle & Crumb');
      const box = (locator) => locator.evaluate((el) => el.getBoundingClientRect().toJSON());

      const summary = main(page).getByLabel('What happened?');
      await summary.click();
      await page.keyboard.insertText('y'.repeat(5_100));
      const rowLine = main(page).getByText('5,000 / 5,000 — the most this field takes.', { exact: true });
      await rowLine.waitFor();
      assert.equal((await summary.inputValue()).length, 5_000);
      const [field, line, logIt] = await Promise.all([box(summary), box(rowLine), box(main(page).getByRole('button', { name: 'Log it' }))]);
      assert.ok(line.top >= field.bottom, 'the line sits under the field');
      assert.ok(line.left >= field.left - 1 && line.right <= field.right + 1, 'and within its width');
      assert.equal(Math.round(logIt.top), Math.round(field.top), 'the button stays on the field’s line');

      await main(page).locator('#client-change-orders').getByRole('button', { name: 'New change order' }).first().click();
      const dialog = page.getByRole('dialog', { name: 'New change order' });
      const title = dialog.getByLabel(/^Title/);
      await title.click();
      await page.keyboard.insertText('x'.repeat(200));
      await dialog.getByText('146 / 146 — the most this field takes.', { exact: true }).waitFor();
      assert.equal((await title.inputValue()).length, 146);
      assert.equal(await title.evaluate((el) => document.activeElement === el), true);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('shows a project’s three-letter currency without the limit’s line, until the limit refuses a fourth letter', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/projects/dem00000-0000-4000-8000-0000000000b1', setup: freeze });
    try {
      const { page } = app;
      await page.getByRole('tab', { name: 'Commercial' }).click();
      const currency = main(page).getByRole('textbox', { name: 'Currency' });
      await currency.waitFor();
      const line = main(page).getByText('3 / 3 — the most this field takes.', { exact: true });
      assert.equal((await currency.inputValue()).length, 3);
      assert.equal(await line.count(), 0);
      await currency.click();
      await page.keyboard.press('End');
      await page.keyboard.type('X');
      await line.waitFor();
      assert.equal((await currency.inputValue()).length, 3);
      await page.keyboard.press('Backspace');
      await line.waitFor({ state: 'detached' });
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('refreshes the rates, sets one by hand and adds a cost', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/costs', setup: freeze });
    try {
      const { page } = app;
      await main(page).getByRole('heading', { level: 2, name: 'What the studio spends' }).waitFor();
      // The first visit refreshes the stale rates by itself; the button does it again.
      await toast(page, 'Rates refreshed');
      await main(page).getByRole('button', { name: 'Refresh rates' }).click();
      await toast(page, 'Rates refreshed', 2);
      const usd = main(page).getByTestId('rate-USD');
      await usd.getByLabel('USD rate').fill('3.9');
      await usd.getByRole('button', { name: 'Save' }).click();
      await toast(page, 'USD rate set');
      await usd.getByText('1 USD = ₪3.90').waitFor();
      // Typed by hand, not fetched: the row stops naming the refresh's source.
      await usd.getByText('Set today', { exact: true }).waitFor();
      assert.equal(await usd.getByText(/^Refreshed/).count(), 0);
      await main(page).getByRole('button', { name: 'Add cost' }).click();
      const dialog = page.getByRole('dialog', { name: 'Add a cost' });
      await dialog.getByLabel(/Name/).fill('Type foundry licence');
      await dialog.getByLabel('Amount').fill('40');
      await dialog.getByRole('button', { name: 'Add cost' }).click();
      await toast(page, 'Cost added');
      await main(page).getByText('Type foundry licence').waitFor();
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('shows a Client Manager the write-off and cost controls disabled with the owner-only reason', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/clients', setup: freeze });
    try {
      const { page } = app;
      await actAs(page, 'cm');
      await openClient(page, 'Kettle & Crumb');
      const writeOff = main(page).locator('#client-money').getByRole('button', { name: 'Write off' }).first();
      assert.equal(await writeOff.isDisabled(), true);
      assert.equal(await writeOff.locator('..').getAttribute('title'), 'Writing off a payment is the owner’s. You can read everything on this screen.');
      await page.evaluate(() => (window.location.hash = '#/costs'));
      const add = main(page).getByRole('button', { name: 'Add cost' });
      await add.waitFor();
      assert.equal(await add.isDisabled(), true);
      assert.equal(await add.locator('..').getAttribute('title'), 'Adding a cost is the owner’s. You can read everything on this screen.');
      assert.equal(await main(page).getByRole('button', { name: 'Refresh rates' }).isDisabled(), true);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
