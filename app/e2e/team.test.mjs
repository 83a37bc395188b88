import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { DEMO_PROJECT_REF } from './builds.mjs';
import { launchBrowser, nextFrames, openApp, toast } from './support.mjs';

const NOW = new Date('2026-09-01T10:00:00Z');
const freeze = (page) => page.clock.setFixedTime(NOW);
const main = (page) => page.locator('main');
const tile = (page, label) => main(page).locator('header').getByText(label, { exact: true }).first().locator('..');

/** The drawn extent of a column's header word and of each of its cells' text, in px from the page's start. */
function columnExtents(table, header) {
  const extent = (node) => {
    const range = document.createRange();
    range.selectNodeContents(node);
    const box = range.getBoundingClientRect();
    return { start: box.left, end: box.right };
  };
  const th = [...table.querySelectorAll('thead th')].find((cell) => cell.textContent.trim() === header);
  const column = [...th.parentElement.children].indexOf(th);
  const word = [...th.querySelector('button').childNodes].find((node) => node.nodeType === Node.TEXT_NODE);
  return { header: extent(word), cells: [...table.querySelectorAll('tbody tr')].map((row) => extent(row.children[column])) };
}

// A stand-in for the desktop shell's global that records every call and
// answers the settings store as an empty file would.
function fakeShell() {
  window.__shellCalls = [];
  window.__PLIM_SHELL__ = {
    invoke: async (command, args) => {
      window.__shellCalls.push({ command, args });
      if (command === 'plugin:store|get') return { ok: true, value: { exists: false, value: null } };
      return { ok: true, value: null };
    },
    listen: () => () => {},
  };
}

describe('the team screen in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('refuses the only owner stepping down, promotes the CM, and deactivates through the dialog after a cancel', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/team', setup: freeze });
    try {
      const { page } = app;
      await page.getByRole('table', { name: 'Workspace members' }).waitFor();

      await page.getByLabel('Role — Maya Orr').selectOption('dev');
      const note = main(page).getByRole('alert');
      await note.getByText('LAST_ACTIVE_OWNER').waitFor();
      await note.getByText('The lockout guard: a workspace that demotes its only active owner has no way back in. Make somebody else an active owner, then retry.').waitFor();
      assert.equal(await page.getByLabel('Role — Maya Orr').inputValue(), 'owner');

      await page.getByLabel('Role — Eli Sharon').selectOption('owner');
      await toast(page, 'Role changed');
      await page.getByText('Eli Sharon is now Owner.').waitFor();
      await page.waitForFunction(() => /OWNERS\n2/.test(document.querySelector('main header')?.innerText ?? ''));
      assert.equal(await main(page).getByRole('alert').count(), 0);

      const cmSwitch = page.getByRole('switch', { name: 'Active — Eli Sharon' });
      await cmSwitch.click({ force: true });
      const dialog = page.getByRole('dialog', { name: 'Offboard' });
      await dialog.getByText('What the app cannot do for you').waitFor();
      await dialog.getByRole('button', { name: 'Cancel' }).click();
      await dialog.waitFor({ state: 'hidden' });
      assert.equal(await cmSwitch.isChecked(), true);

      await cmSwitch.click({ force: true });
      await dialog.getByRole('button', { name: 'Deactivate' }).click();
      await toast(page, 'Deactivated');
      await page.getByRole('row', { name: /Eli Sharon/ }).getByText(/^Status: Inactive$/).waitFor();
      const notActivated = tile(page, 'Not activated');
      assert.match(await notActivated.innerText(), /^NOT ACTIVATED\n1\nCannot sign in yet$/);
      assert.match(await notActivated.locator('> *').nth(1).getAttribute('class'), /warn/);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('sends Invite through the shell opener to the pinned project user list', async () => {
    const app = await openApp(browser, 'demo', {
      hash: '#/team',
      setup: async (page) => {
        await freeze(page);
        await page.addInitScript(fakeShell);
      },
    });
    try {
      const { page } = app;
      await page.getByRole('button', { name: 'Invite' }).click();
      await page.waitForFunction(() => window.__shellCalls.some((c) => c.command === 'plugin:opener|open_url'));
      const calls = await page.evaluate(() => window.__shellCalls.filter((c) => c.command === 'plugin:opener|open_url'));
      assert.deepEqual(calls, [
        { command: 'plugin:opener|open_url', args: { url: `https://supabase.com/dashboard/project/${DEMO_PROJECT_REF}/auth/users` } },
      ]);
    } finally {
      await app.close();
    }
  });

  it('follows a member’s trail to the audit log filtered to them', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/team', setup: freeze });
    try {
      const { page } = app;
      await page.getByRole('row', { name: /Eli Sharon/ }).getByRole('link', { name: 'Their trail' }).click();
      await page.waitForFunction(() => window.location.hash === '#/audit?actor=dem00000-0000-4000-8000-0000000000a2');
      await page.getByRole('heading', { level: 2, name: 'Audit' }).waitFor();
      assert.equal(await page.getByLabel('Actor id').inputValue(), 'dem00000-0000-4000-8000-0000000000a2');
      const rows = main(page).locator('li > button[aria-expanded]');
      await rows.first().waitFor();
      for (const text of await rows.allInnerTexts()) assert.match(text, /eli@tolvaran\.example/);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  for (const size of [
    { width: 1024, height: 640 },
    { width: 1280, height: 800 },
  ]) {
    it(`sets the Joined header over its dates at ${size.width}×${size.height}`, async () => {
      const app = await openApp(browser, 'demo', {
        hash: '#/team',
        setup: async (page) => {
          await freeze(page);
          await page.setViewportSize(size);
        },
      });
      try {
        const { page } = app;
        const table = page.getByRole('table', { name: 'Workspace members' });
        await table.getByRole('cell', { name: '14 Jun 2026' }).waitFor();
        await page.evaluate(() => document.fonts.ready);
        await nextFrames(page);
        const { header, cells } = await table.evaluate(columnExtents, 'Joined');
        assert.equal(cells.length, 3);
        const where = JSON.stringify({ header, cells });
        // End-aligned, every date ends at the column's edge, and so does the header's word.
        for (const cell of cells) assert.ok(Math.abs(cell.end - header.end) <= 1, `the header ends where its dates end (${where})`);
        assert.ok(header.start >= Math.min(...cells.map((c) => c.start)) - 1, `and starts within them (${where})`);
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });
  }
});
