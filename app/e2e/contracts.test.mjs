import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { actAs, followInAppLink, launchBrowser, openApp } from './support.mjs';

const NOW = new Date('2026-09-01T10:00:00Z');
const CONTRACTOR_DRAFT = 'dem00000-0000-4000-8000-0000000000h5';
const PDF = Buffer.from('%PDF-1.7\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n');

const main = (page) => page.locator('main');

async function waitForHash(page, test) {
  await page.waitForFunction((source) => new RegExp(source).test(window.location.hash), test.source);
}

// A desktop shell that answers the PDF pick with a small real PDF, and a clipboard that accepts every write.
async function fakeShell(page) {
  await page.clock.setFixedTime(NOW);
  const picked = {
    filename: 'Referral agreement.pdf',
    mime: 'application/pdf',
    byteSize: PDF.length,
    sha256: createHash('sha256').update(PDF).digest('hex'),
    bytes: PDF.toString('base64'),
  };
  await page.addInitScript((answer) => {
    window.__PLIM_SHELL__ = {
      invoke: async (command) =>
        command === 'pick_agreement_document' ? { ok: true, value: answer } : { ok: false, error: `${command} is not part of this test` },
      listen: () => () => undefined,
    };
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: async () => undefined }, configurable: true });
  }, picked);
}

const freeze = (page) => page.clock.setFixedTime(NOW);

describe('contracts in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('filters by kind on the address, ignores an unknown kind, and opens a contract and comes back', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/contracts?kind=lease', setup: freeze });
    try {
      const { page } = app;
      const rows = main(page).locator('tbody tr');
      await main(page).getByRole('link', { name: 'Referral Partner Agreement' }).waitFor();
      assert.equal(await rows.count(), 4);
      await main(page).getByLabel('Status', { exact: true }).selectOption('signed');
      await waitForHash(page, /status=signed/);
      await main(page).getByLabel('Kind', { exact: true }).selectOption('partner');
      await waitForHash(page, /kind=partner/);
      assert.match(await page.evaluate(() => window.location.hash), /status=signed/);
      await page.waitForFunction(() => document.querySelectorAll('main tbody tr').length === 1);
      await main(page).getByRole('link', { name: 'Referral Partner Agreement' }).click();
      await main(page).getByText('With Ronen Dagan.').waitFor();
      await main(page).getByRole('link', { name: 'Back to Contracts' }).click();
      await waitForHash(page, /^#\/contracts/);
      await main(page).getByRole('button', { name: 'New contract' }).waitFor();
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('drops a kind or status outside the vocabularies from an address reached inside the app', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline', setup: freeze });
    try {
      const { page } = app;
      const rows = main(page).locator('tbody tr');
      await page.getByRole('heading', { level: 1, name: 'Pipeline' }).waitFor();
      for (const [href, kept, count] of [
        ['#/contracts?kind=nonsense', '#/contracts', 4],
        ['#/contracts?status=bogus', '#/contracts', 4],
        ['#/contracts?kind=nonsense&status=signed', '#/contracts?status=signed', 2],
      ]) {
        await followInAppLink(page, href);
        await page.waitForFunction((want) => window.location.hash === want, kept);
        await page.waitForFunction((n) => document.querySelectorAll('main tbody tr').length === n, count);
        assert.equal(await rows.count(), count, href);
        assert.equal(await main(page).getByLabel('Kind', { exact: true }).inputValue(), '', href);
      }
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('drafts a referral contract, attaches the PDF, countersigns, sends and copies the link', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/contracts', setup: fakeShell });
    try {
      const { page } = app;
      await main(page).getByRole('button', { name: 'New contract' }).click();
      const dialog = page.getByRole('dialog', { name: 'NEW CONTRACT' });
      await dialog.getByText('Referral Partner Agreement', { exact: true }).click();
      await dialog.getByText('Existing profile').click();
      await dialog.getByLabel('Profile', { exact: true }).selectOption({ label: 'Ronen Dagan' });
      await dialog.getByRole('button', { name: 'Create draft' }).click();
      await main(page).getByText('Partner contract').waitFor();
      await main(page).getByText('Draft', { exact: true }).waitFor();
      await main(page).getByText('v1', { exact: true }).first().waitFor();

      await main(page).getByRole('button', { name: 'Choose PDF' }).click();
      await page.getByText('Contract attached', { exact: true }).first().waitFor();
      await main(page).getByText(/^Referral agreement\.pdf · /).waitFor();

      const pad = main(page).getByLabel('Signature pad');
      const box = await pad.boundingBox();
      await page.mouse.move(box.x + 20, box.y + 40);
      await page.mouse.down();
      for (let i = 1; i <= 10; i += 1) await page.mouse.move(box.x + 20 + i * 20, box.y + 40 + (i % 2) * 30);
      await page.mouse.up();
      await main(page).getByRole('button', { name: 'Sign as Tolvaran' }).click();
      await page.getByText('Signed as Tolvaran', { exact: true }).first().waitFor();

      await main(page).getByRole('button', { name: 'Send for signing…' }).click();
      const send = page.getByRole('dialog', { name: 'SEND FOR SIGNING' });
      await send.getByRole('button', { name: 'Send' }).click();
      await page.getByText('Sent — the link is live', { exact: true }).first().waitFor();
      await main(page).getByRole('status').filter({ hasText: /^Invitation emailed to / }).waitFor();

      await main(page).getByRole('button', { name: 'Copy link' }).click();
      await main(page).getByRole('button', { name: 'Copied' }).waitFor();
    } finally {
      await app.close();
    }
  });

  it('shows a Client Manager the pending countersignature, and refuses the pick outside the desktop', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/contracts/${CONTRACTOR_DRAFT}`, setup: freeze });
    try {
      const { page } = app;
      await main(page).getByRole('button', { name: 'Choose PDF' }).click();
      await main(page).getByRole('alert').filter({ hasText: 'NOT_DESKTOP' }).waitFor();
      await actAs(page, 'cm');
      await page.evaluate((id) => {
        window.location.hash = `#/contracts/${id}`;
      }, CONTRACTOR_DRAFT);
      await main(page).getByText('Awaiting the owner’s signature').waitFor();
      assert.equal(await main(page).getByLabel('Signature pad').count(), 0);
    } finally {
      await app.close();
    }
  });

  it('shows a partner the portal with its three tiles and the signed agreement', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline', setup: freeze });
    try {
      const { page } = app;
      await actAs(page, 'partner');
      await waitForHash(page, /^#\/portal/);
      for (const tile of ['Projects', 'In build', 'Live']) await main(page).getByText(tile, { exact: true }).first().waitFor();
      await main(page).getByText('Your agreement').waitFor();
      await main(page).getByText('Signed 22 Jun 2026 · version 1').waitFor();
    } finally {
      await app.close();
    }
  });
});
