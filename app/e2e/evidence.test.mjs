import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { actAs, launchBrowser, nextFrames, openApp, toast } from './support.mjs';
import { qaReport } from './large-evidence.mjs';

const demoId = (suffix) => `dem00000-0000-4000-8000-${suffix.padStart(12, '0')}`;
const PLANNING = demoId('b2');
const REVIEW = demoId('b1');
const RELEASE = demoId('b3');

const main = (page) => page.locator('main');

async function tile(page, label) {
  return main(page).locator('header').getByText(label, { exact: true }).first().locator('..').innerText();
}

async function pasteAndPreview(page, text) {
  await main(page).getByRole('button', { name: 'Import evidence' }).click();
  const dialog = page.getByRole('dialog', { name: 'Import evidence' });
  await dialog.getByLabel('or paste it').fill(text);
  await dialog.getByRole('button', { name: 'Parse and preview' }).click();
  const confirm = page.getByRole('dialog', { name: 'Confirm before archiving' });
  await confirm.waitFor();
  return confirm;
}

describe('the evidence archive in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('shows the seeded archives: tiles, chips and the QA delta', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/evidence/${RELEASE}` });
    try {
      const { page } = app;
      await page.getByRole('heading', { level: 2, name: 'Evidence archive' }).waitFor();
      await main(page).getByRole('region', { name: 'QA reports' }).getByText('Open blockers 2 → 0').waitFor();
      assert.match(await tile(page, 'QA reports'), /\n2$/);
      assert.match(await tile(page, 'Open blockers'), /\n0$/);
      for (const chip of ['TEST r1 REAL', 'QA r2 PASS', 'PACK v1 SUBMITTED']) {
        const shown = main(page).getByText(chip, { exact: true });
        await shown.waitFor();
        // As painted, not only as written: no case transform on the badges.
        assert.equal(await shown.innerText(), chip);
      }
      const qa = main(page).getByRole('region', { name: 'QA reports' });
      await qa.getByText('First run — no delta.').waitFor();
      assert.match(await qa.innerText(), /NEW 1\s+PERF-1\s+NO LONGER LISTED 2\s+FA-1 · A11Y-1/);

      await page.getByLabel('Project').selectOption(REVIEW);
      await page.waitForFunction((id) => window.location.hash === `#/evidence/${id}`, REVIEW);
      await main(page).getByText('On the newest QA run').waitFor();
      assert.match(await tile(page, 'Open blockers'), /\n2\n/);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('pastes, confirms and archives a QA report, and the same file again writes nothing', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/evidence/${PLANNING}` });
    try {
      const { page } = app;
      await main(page).getByText('Nothing archived for this project').waitFor();
      const report = qaReport(1, 'BLOCKED', ['| BK-1 | BLOCKER | Double booking on retry | open |']);
      let confirm = await pasteAndPreview(page, report);
      await confirm.getByText('This will archive as QA run 1, verdict BLOCKED, 1 open blocker.').waitFor();
      await confirm.getByRole('button', { name: 'Archive' }).click();
      await toast(page, 'QA report run 1 archived');
      await main(page).getByRole('region', { name: 'QA reports' }).getByText('1 BLOCKER', { exact: true }).waitFor();

      confirm = await pasteAndPreview(page, report);
      await confirm.getByText('Run 1 is already archived — importing it again changes nothing.').waitFor();
      await confirm.getByRole('button', { name: 'Archive' }).click();
      await toast(page, 'QA report run 1 is already archived');
      assert.match(await tile(page, 'QA reports'), /\n1$/);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('refuses a PASS with open blockers and archives through the manual fields', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/evidence/${PLANNING}` });
    try {
      const { page } = app;
      await main(page).getByText('Nothing archived for this project').waitFor();
      const confirm = await pasteAndPreview(page, qaReport(1, 'PASS', ['| BK-1 | BLOCKER | Double booking on retry | open |']));
      await confirm.getByText('This file contradicts itself — see the refusal above.').waitFor();
      assert.equal(await confirm.getByRole('button', { name: 'Archive' }).isDisabled(), true);
      await confirm.getByRole('button', { name: 'Use manual fields' }).click();
      const manual = page.getByRole('dialog', { name: 'Archive with manual fields' });
      await manual.getByLabel('Verdict').selectOption('PASS');
      await manual.getByLabel('Open blockers').fill('1');
      await manual.getByLabel('Note').fill('The file says PASS over an open blocker; BK-1 is still open.');
      await manual.getByRole('button', { name: 'Archive anyway' }).click();
      await toast(page, 'Not archived');
      await manual.getByLabel('Verdict').selectOption('BLOCKED');
      await manual.getByRole('button', { name: 'Archive anyway' }).click();
      await toast(page, 'QA report run 1 archived');
      await main(page).getByText('Hand-entered: The file says PASS over an open blocker; BK-1 is still open.').waitFor();
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('holds the hand-over to its roles and lets the Release Manager accept a pack', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/evidence/${RELEASE}` });
    try {
      const { page } = app;
      const packs = main(page).getByRole('region', { name: 'Release handoffs' });
      await actAs(page, 'dev');
      await packs.getByText('The Release Manager or the owner accepts this pack.').waitFor();
      assert.equal(await packs.getByRole('button', { name: 'Accept the pack' }).isDisabled(), true);
      await actAs(page, 'cm');
      await main(page).getByText('Evidence is imported by Owner, Developer, QA, Release Manager, Contractor — your role reads the archive.').waitFor();
      assert.equal(await main(page).getByRole('button', { name: 'Import evidence' }).isDisabled(), true);

      await actAs(page, 'release_manager');
      await packs.getByRole('button', { name: 'Accept the pack' }).click();
      const dialog = page.getByRole('dialog', { name: 'Accept the handoff pack' });
      await dialog.getByText('v1 — this cannot be undone.').waitFor();
      await dialog.getByRole('button', { name: 'Accept', exact: true }).click();
      await toast(page, 'Pack v1 accepted');
      await packs.getByText('ACCEPTED', { exact: true }).waitFor();
      assert.equal(await packs.getByRole('button', { name: 'Accept the pack' }).count(), 0);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('opens, and comes back to its source step, with the focus on the paste box, so what is typed at once lands in it', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/evidence/${RELEASE}` });
    try {
      const { page } = app;
      const focused = (locator) => locator.evaluate((el) => el === document.activeElement);
      const open = async () => {
        await main(page).getByRole('button', { name: 'Import evidence' }).click();
        const dialog = page.getByRole('dialog', { name: 'Import evidence' });
        await dialog.waitFor();
        return { dialog, box: dialog.getByLabel('or paste it') };
      };
      let { dialog, box } = await open();
      assert.equal(await focused(box), true);
      await page.keyboard.type('Run one');
      assert.equal(await box.inputValue(), 'Run one');
      await dialog.getByText('7 characters ready').waitFor();

      // The steps without a box open on the dialog itself, as they did.
      await box.fill(readFileSync(new URL('../src/lib/evidence/fixtures/internal-test.md', import.meta.url), 'utf8'));
      await dialog.getByRole('button', { name: 'Parse and preview' }).click();
      const confirm = page.getByRole('dialog', { name: 'Confirm before archiving' });
      await confirm.getByText('This will archive as internal test run 2.').waitFor();
      assert.equal(await focused(confirm), true);
      await confirm.getByRole('button', { name: 'Use manual fields' }).click();
      const manual = page.getByRole('dialog', { name: 'Archive with manual fields' });
      await manual.getByLabel('Note').waitFor();
      assert.equal(await focused(manual), true);

      // Back: the box holds the text, has the focus, and typing goes on at its end.
      await manual.getByRole('button', { name: 'Back' }).click();
      await dialog.waitFor();
      assert.equal(await focused(box), true);
      await page.keyboard.type(' ok');
      assert.match(await box.inputValue(), / ok$/);

      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'hidden' });
      ({ dialog, box } = await open());
      assert.equal(await focused(box), true);
      assert.equal(await box.inputValue(), '');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('opens the confirm screen at its top in a short window, whatever the source step was scrolled to', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/evidence/${RELEASE}` });
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1024, height: 640 });
      await main(page).getByRole('button', { name: 'Import evidence' }).click();
      const dialog = page.getByRole('dialog', { name: 'Import evidence' });
      const body = dialog.locator('.overflow-y-auto');
      await dialog.getByLabel('or paste it').fill(readFileSync(new URL('../src/lib/evidence/fixtures/internal-test.md', import.meta.url), 'utf8'));
      // The source step is taller than the window: its body is read down to the text box's end.
      await body.evaluate((el) => (el.scrollTop = el.scrollHeight));
      assert.ok((await body.evaluate((el) => el.scrollTop)) > 0, 'the source step does not scroll here');

      await dialog.getByRole('button', { name: 'Parse and preview' }).click();
      const confirm = page.getByRole('dialog', { name: 'Confirm before archiving' });
      const sentence = confirm.getByText('This will archive as internal test run 2.');
      await sentence.waitFor();
      await nextFrames(page);
      const [view, line] = [await confirm.locator('.overflow-y-auto').boundingBox(), await sentence.boundingBox()];
      assert.equal(await confirm.locator('.overflow-y-auto').evaluate((el) => el.scrollTop), 0);
      assert.ok(line.y >= view.y && line.y + line.height <= view.y + view.height, `the sentence is at ${line.y}, the body ${view.y} to ${view.y + view.height}`);
      // The button pressed to move on is drawn again as Archive: it does not keep the focus.
      assert.equal(await confirm.evaluate((el) => document.activeElement === el), true);

      await confirm.getByRole('button', { name: 'Archive' }).click();
      await toast(page, 'Internal test run 2 archived');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
