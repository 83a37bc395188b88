import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { actAs, launchBrowser, openApp } from './support.mjs';

const main = (page) => page.locator('main');
// A stand-in for the desktop shell: the settings store holds a clone path and
// the two Library commands answer for a small clone.
function fakeShell(page) {
  return page.addInitScript(() => {
    const head = { branch: 'main', sha: 'abcdef1'.padEnd(40, '0'), shortSha: 'abcdef1', detached: false, source: 'LOOSE_REF' };
    const entry = (path, section, title, text) => ({ path, section, title, description: null, headings: [], text, bytes: text.length });
    const answers = {
      'plugin:store|get': (args) =>
        args.key === 'plim_repo_path' ? { exists: true, value: '/home/me/plim' } : { exists: false, value: null },
      grant_repo_scope: () => ({ ok: true, root: '/home/me/plim', missing: [], head }),
      index_plim_repo: () => ({
        root: '/home/me/plim',
        head,
        entries: [
          entry('docs/00-start-here.md', 'docs', 'Start here', '# Start here\n\nHello.'),
          entry('skills/tr-brief/SKILL.md', 'skills', 'Brief intake', '# Brief intake\n'),
        ],
        skipped: ['docs/away'],
      }),
    };
    window.__PLIM_SHELL__ = {
      async invoke(command, args) {
        const answer = answers[command];
        return { ok: true, value: answer ? answer(args) : null };
      },
      listen: () => () => undefined,
    };
  });
}

describe('the Playbook, the guide, the knowledge base and Pricing & Stack in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('reads the bundled handbook: search, keys, contents and a skills address', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/library' });
    try {
      const { page } = app;
      await main(page).getByText(/^bundled at /).waitFor();
      await main(page).getByText('15 documents · read-only').waitFor();
      await main(page).getByRole('link', { name: /Start here/ }).first().waitFor();
      const search = main(page).getByRole('searchbox', { name: 'Search the Plim Library' });
      await search.fill('rotation');
      await main(page).getByRole('link', { name: /08-prelaunch-hardening\.md/ }).first().waitFor();
      const rows = main(page).locator('nav[aria-label="Playbook"] a[aria-current]');
      const count = await main(page).locator('nav[aria-label="Playbook"] section li').count();
      for (let i = 0; i < count; i++) await search.press('ArrowDown');
      assert.equal(await rows.count(), 1);
      await search.press('Enter');
      await page.waitForFunction(() => window.location.hash.startsWith('#/library/docs/'));
      await page.evaluate(() => (window.location.hash = '#/library/docs/11-pipeline.md'));
      await main(page).getByText('On this page').waitFor();
      await page.evaluate(() => (window.location.hash = '#/library/skills/tr-brief/SKILL.md'));
      await main(page).getByText('Not part of the bundled docs').waitFor();
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('says a stored path needs the desktop shell, and reads a clone through it', async () => {
    const browserOnly = await openApp(browser, 'demo', {
      hash: '#/library',
      setup: (page) => page.addInitScript(() => localStorage.setItem('tolvaran-plim:plim_repo_path', '/home/me/plim')),
    });
    try {
      await main(browserOnly.page).getByText('This needs the desktop shell').waitFor();
    } finally {
      // The context's storage outlives the page; the other tests read no path.
      await browserOnly.page.evaluate(() => localStorage.removeItem('tolvaran-plim:plim_repo_path'));
      await browserOnly.close();
    }
    const shelled = await openApp(browser, 'demo', { hash: '#/library', setup: fakeShell });
    try {
      const { page } = shelled;
      await main(page).getByText('main @ abcdef1').waitFor();
      await main(page).getByText('Not indexed').waitFor();
      await page.evaluate(() => (window.location.hash = '#/library/skills/tr-brief/SKILL.md'));
      await main(page).getByRole('heading', { name: 'Brief intake' }).waitFor();
    } finally {
      await shelled.close();
    }
  });

  it('shows the guide and refuses an unknown section', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/guide' });
    try {
      const { page } = app;
      await main(page).getByRole('heading', { name: 'How to use it' }).waitFor();
      await main(page).getByRole('heading', { name: 'The Client Manager’s day' }).waitFor();
      await page.evaluate(() => (window.location.hash = '#/guide/nope'));
      await main(page).getByText('No such section').waitFor();
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('lets the owner write a document and add a tier, and shows a Client Manager both disabled', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/brain' });
    try {
      const { page } = app;
      await main(page).getByText('Pick a document').waitFor();
      await main(page).getByRole('button', { name: /^New document in / }).first().click();
      const dialog = page.getByRole('dialog', { name: 'New document' });
      await dialog.getByLabel('Title').fill('Supplier contacts');
      await dialog.getByRole('button', { name: 'Create document' }).click();
      await page.waitForFunction(() => window.location.hash.includes('/brain/supplier-contacts'));
      // The page behind a modal dialog takes no typing until the dialog has closed.
      await dialog.waitFor({ state: 'hidden' });
      await main(page).getByLabel('Document content').fill('Printer: Dana, 03-555-0101.');
      await main(page).getByText(/^Saved/).waitFor();

      await page.evaluate(() => (window.location.hash = '#/reference'));
      await main(page).getByRole('button', { name: 'New tier' }).click();
      await main(page).getByLabel('Tier name').fill('Harbour tier');
      await main(page).getByRole('button', { name: 'Create' }).click();
      await main(page).getByText('Harbour tier', { exact: true }).waitFor();

      await actAs(page, 'cm');
      assert.equal(await main(page).getByRole('button', { name: 'New tier' }).isDisabled(), true);
      await page.evaluate(() => (window.location.hash = '#/brain/supplier-contacts'));
      await main(page).getByRole('button', { name: 'Archive', exact: true }).waitFor();
      assert.equal(await main(page).getByRole('button', { name: 'Archive', exact: true }).isDisabled(), true);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
