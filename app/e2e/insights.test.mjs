import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openApp } from './support.mjs';

// A frozen clock: the seeded ledger's months are facts.
const NOW = new Date('2026-09-01T10:00:00Z');
const freeze = (page) => page.clock.setFixedTime(NOW);
const main = (page) => page.locator('main');
const panel = (page, id) => main(page).locator(`#${id}`);

describe('insights in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('switches the window, opens a focused bar’s tooltip and carries the hidden tables', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/insights', setup: freeze });
    try {
      const { page } = app;
      const revenue = panel(page, 'insights-revenue');
      await revenue.getByText('Last 12 mo', { exact: true }).waitFor();
      assert.equal(await revenue.getByRole('button').count(), 12);

      await main(page).getByText('3 months', { exact: true }).click();
      await revenue.getByText('Last 3 mo', { exact: true }).waitFor();
      await panel(page, 'insights-burn').getByText('Last 3 mo', { exact: true }).waitFor();
      assert.equal(await revenue.getByRole('button').count(), 3);

      const lastMonth = revenue.getByRole('button', { name: /^Sep 2026: Setup .*, Retainer .*, Total / });
      await lastMonth.focus();
      const tip = page.getByRole('tooltip');
      await tip.waitFor();
      assert.match(await tip.textContent(), /^Sep 2026 · Setup .* · Retainer .* · Total /);
      assert.equal(await tip.isVisible(), true);

      for (const caption of ['Revenue by month', 'MRR trend', 'Funnel', 'Burn vs revenue']) {
        const table = main(page).locator('table.sr-only', { has: page.locator('caption', { hasText: caption }) });
        assert.equal(await table.count(), 1, caption);
        assert.ok((await table.locator('tbody tr').count()) > 0, caption);
      }
      await main(page).getByRole('table', { name: 'Top clients' }).waitFor();
      assert.deepEqual(await app.cspViolations(), []);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
