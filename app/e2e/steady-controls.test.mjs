// A control a person is about to click stays where it was drawn while what
// they typed or recorded is written: nothing above it grows or shrinks.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, nextFrames, openApp } from './support.mjs';

const top = (locator) => locator.evaluate((el) => el.getBoundingClientRect().top);
/** Where an element stands in the main region's content, however far it is scrolled. */
const placeInMain = (locator) => locator.evaluate((el) => el.getBoundingClientRect().top + document.getElementById('main').scrollTop);
/** Once the dialog's opening animation has run. */
const settled = (dialog) => dialog.evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((a) => a.finished)));

describe('controls stay under the pointer, in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('Add cost: typing an amount leaves Category where it was, and the blank amount’s hint is said only while blank', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/costs' });
    try {
      const { page } = app;
      await page.getByRole('button', { name: 'Add cost' }).click();
      const dialog = page.getByRole('dialog');
      const amount = dialog.getByLabel(/^Amount/);
      const category = dialog.getByLabel(/^Category/);
      await category.waitFor();
      await settled(dialog);
      const before = await top(category);
      const description = () => amount.evaluate((el) => el.getAttribute('aria-describedby')?.split(' ').map((id) => document.getElementById(id)?.innerText ?? '').join(' ').trim());
      assert.equal(await description(), 'Leave blank while it is still a quote.');
      await amount.fill('120');
      await nextFrames(page);
      assert.equal(await top(category), before);
      assert.equal(await description(), '');
      assert.equal(await dialog.getByText('Leave blank while it is still a quote.').isVisible(), false);
      await amount.fill('');
      await nextFrames(page);
      assert.equal(await dialog.getByText('Leave blank while it is still a quote.').isVisible(), true);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('New contract: choosing Service grows the form downwards, its box’s top where it was', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/contracts' });
    try {
      const { page } = app;
      await page.getByRole('button', { name: 'New contract' }).first().click();
      const dialog = page.getByRole('dialog');
      const service = dialog.getByText('Service Agreement', { exact: true });
      await service.waitFor();
      await settled(dialog);
      const before = await top(dialog);
      const height = await dialog.evaluate((el) => el.getBoundingClientRect().height);
      await service.click();
      await page.waitForFunction((h) => document.querySelector('dialog[open]').getBoundingClientRect().height > h + 20, height);
      await nextFrames(page);
      assert.equal(await top(dialog), before);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('the brief header: Draft with Claude stays put as the save status says no changes, unsaved and saved', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/briefs/new', setup: (page) => page.clock.install({ time: new Date('2026-12-18T09:00:00Z') }) });
    try {
      const { page } = app;
      await page.getByText('A new project', { exact: true }).click();
      await page.getByLabel(/^Client/).fill('Blue Lake Outfitters');
      await page.getByLabel(/^Project/).fill('Website');
      await page.getByRole('button', { name: 'Start the brief' }).click();
      await page.getByRole('heading', { name: /^§1 · Client & business/ }).waitFor();
      const draft = page.getByRole('button', { name: 'Draft with Claude' });
      const left = () => draft.evaluate((el) => el.getBoundingClientRect().left);
      await page.getByText('No changes yet', { exact: true }).waitFor();
      const at = await left();
      await page.getByLabel(/^Legal company name/).first().fill('Blue Lake Outfitters Ltd');
      await page.getByText('Unsaved changes', { exact: true }).waitFor();
      assert.equal(await left(), at, 'after the first keystroke');
      await page.clock.runFor(3_000);
      await page.getByText(/^Saved \d\d:\d\d$/).waitFor();
      assert.equal(await left(), at, 'once saved');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('the project screen: recording the plan and the permission asks moves neither the next Record nor the Advance button', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/projects/dem00000-0000-4000-8000-0000000000b2' });
    try {
      const { page } = app;
      const row = (id) => page.locator(`#attestation-${id}`);
      const recordIn = (id) => row(id).getByRole('button', { name: 'Record', exact: true });
      const advance = page.getByRole('button', { name: /^Advance to 3/ });
      await recordIn('plan').waitFor();
      await advance.waitFor();
      const nextRecord = await placeInMain(recordIn('permission-asks'));
      const advanceAt = await placeInMain(advance);

      await recordIn('plan').click();
      await page.getByLabel(/^Plan link/).fill('https://plans.example/olive-row');
      await page.getByRole('button', { name: 'Record it' }).click();
      await row('plan').getByText(/^recorded /).waitFor();
      await nextFrames(page);
      assert.equal(await placeInMain(recordIn('permission-asks')), nextRecord, 'the permission asks’ Record, after the plan');
      assert.equal(await placeInMain(advance), advanceAt, 'Advance, after the plan');

      await recordIn('permission-asks').click();
      await page.getByRole('button', { name: 'Record it' }).click();
      await row('permission-asks').getByText(/^recorded /).waitFor();
      await nextFrames(page);
      assert.equal(await placeInMain(advance), advanceAt, 'Advance, after the permission asks');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
