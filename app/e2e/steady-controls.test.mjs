// A control a person is about to click stays where it was drawn while what
// they typed or recorded is written: nothing above it grows or shrinks.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, nextFrames, openApp } from './support.mjs';

const top = (locator) => locator.evaluate((el) => el.getBoundingClientRect().top);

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
});
