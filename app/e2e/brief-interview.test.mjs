import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openApp } from './support.mjs';

const NO_DESKTOP =
  'Drafting with Claude needs the Tolvaran Plim desktop app — a browser tab cannot start a session on your machine.';
const KETTLE_SIGNED_BRIEF = 'dem00000-0000-4000-8000-0000000000c2';

const main = (page) => page.locator('main');

describe('brief interviews in a browser tab', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('offers Draft with Claude on a new draft, disabled with the reason, and invokes nothing', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/briefs/new' });
    try {
      const { page } = app;
      await page.getByText('A new project', { exact: true }).click();
      await page.getByLabel('Client').fill('Blue Lake Outfitters');
      await page.getByRole('textbox', { name: 'Project' }).fill('Website');
      await page.getByRole('button', { name: 'Start the brief' }).click();
      const button = main(page).getByRole('button', { name: 'Draft with Claude' });
      await button.waitFor();
      assert.equal(await button.isDisabled(), true);
      await main(page).getByText(NO_DESKTOP, { exact: true }).waitFor();
      assert.deepEqual(app.errors, []);
      assert.deepEqual(await app.cspViolations(), []);
    } finally {
      await app.close();
    }
  });

  it('lists the seeded interview on the Kettle & Crumb brief and reads its transcript', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/briefs/${KETTLE_SIGNED_BRIEF}` });
    try {
      const { page } = app;
      const panel = main(page).getByRole('region', { name: 'Interviews' });
      await panel.waitFor();
      await panel.getByText('2026-08-13', { exact: true }).waitFor();
      await panel.getByText(/Stopped$/).waitFor();
      // A signed brief is not drafted again.
      assert.equal(await main(page).getByRole('button', { name: 'Draft with Claude' }).count(), 0);

      await panel.getByRole('button', { name: /^Read/ }).click();
      const drawer = page.getByRole('dialog', { name: 'Interview transcript' });
      await drawer.getByText('2026-08-13 · Stopped · 2.1.47 (Claude Code)', { exact: true }).waitFor();
      await drawer.getByText(/^Read-only\. This is what was said when the brief was drafted/).waitFor();
      const turns = drawer.getByRole('list', { name: 'Transcript' }).getByRole('listitem');
      assert.equal(await turns.count(), 4);
      assert.match(await turns.nth(1).innerText(), /^You\n/);
      assert.equal(await drawer.locator('a').count(), 0);
      await drawer.getByRole('button', { name: 'Close' }).click();
      await drawer.waitFor({ state: 'hidden' });
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
