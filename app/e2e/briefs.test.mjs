import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { actAs, launchBrowser, nextFrames, openApp, pressChord } from './support.mjs';
import { installFakeShell, shellCalls } from './fake-shell.mjs';

const NOW = new Date('2026-09-01T10:00:00Z');
// The clock runs from a fixed start: the autosave's debounce needs time to pass.
const clock = (page) => page.clock.install({ time: NOW });

const main = (page) => page.locator('main');
const KETTLE_BRIEF = 'dem00000-0000-4000-8000-0000000000c2';

async function sectionIs(page, title) {
  await page.waitForFunction((t) => document.querySelector('#brief-section-heading')?.textContent === t, title);
}

async function tileValue(page, label) {
  return main(page).locator('header').getByText(label, { exact: true }).first().locator('..').innerText();
}

describe('briefs in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('the register counts the briefs and discloses the archived one; a qa role reads it and cannot start one', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/briefs', setup: clock });
    try {
      const { page } = app;
      await page.getByTestId('briefs-count').getByText('3 briefs · 1 archived').waitFor();
      assert.match(await tileValue(page, 'Signed'), /\n3\n/);
      assert.match(await tileValue(page, 'Drafts'), /\n0\n/);
      const table = page.getByRole('table', { name: 'Briefs' });
      assert.equal(await table.getByText('archived', { exact: true }).count(), 0);
      await page.getByRole('button', { name: 'Show archived (1)' }).click();
      await table.getByText('archived', { exact: true }).waitFor();

      await actAs(page, 'qa');
      await page.getByText('Authored by Owner or Client Manager').waitFor();
      assert.equal(await page.getByRole('link', { name: 'New brief' }).count(), 0);
      await page.evaluate(() => (window.location.hash = '#/briefs/new'));
      await main(page).getByText(/^Stage 1 belongs to the Client Manager/).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Start the brief' }).count(), 0);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('with nothing startable, a new project starts a draft that autosaves and moves by Alt+→', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/briefs/new', setup: clock });
    try {
      const { page } = app;
      const project = page.getByLabel(/^Project/);
      await page.getByText(/^Every live project in the workspace already has a brief\./).waitFor();
      assert.equal(await project.isDisabled(), true);

      await page.getByText('A new project', { exact: true }).click();
      await page.getByLabel(/^Client/).fill('Blue Lake Outfitters');
      await page.getByLabel(/^Project/).fill('Website');
      await page.getByRole('button', { name: 'Start the brief' }).click();
      await page.waitForFunction(() => /^#\/briefs\/[0-9a-f-]{36}$/.test(window.location.hash));
      await page.getByRole('heading', { name: /^§1 · Client & business/ }).waitFor();

      const legal = page.getByLabel(/^Legal company name/).first();
      await legal.fill('Blue Lake Outfitters Ltd');
      await page.clock.runFor(3_000);
      await page.getByText(/^Saved \d\d:\d\d$/).waitFor();

      // Inside a text area Alt+→ is the text's own.
      await page.getByLabel(/^What does this business actually do\?/).focus();
      await page.keyboard.press('Alt+ArrowRight');
      await nextFrames(page);
      assert.equal(await page.locator('#brief-section-heading').innerText(), '§1 · Client & business');
      await page.locator('#brief-section-heading').click();
      await page.keyboard.press('Alt+ArrowRight');
      await sectionIs(page, '§2 · Commercial');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('walks the answers with Tab, so typing after it stays in the next answer; F1 shows the help whole', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/briefs/new', setup: clock });
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1280, height: 800 });
      await page.getByText('A new project', { exact: true }).click();
      await page.getByLabel(/^Client/).fill('Harbor Lane');
      await page.getByLabel(/^Project/).fill('Ordering site');
      await page.getByRole('button', { name: 'Start the brief' }).click();
      await page.waitForFunction(() => /^#\/briefs\/[0-9a-f-]{36}$/.test(window.location.hash));
      await page.getByRole('heading', { name: /^§1 · Client & business/ }).waitFor();
      const brief = await page.evaluate(() => window.location.hash);

      const trading = page.getByLabel(/^Trading name/);
      await trading.fill('Harbor Lane');
      await page.keyboard.press('Tab');
      // "g" then "h" is the jump home anywhere but in a field.
      await page.keyboard.type('neighbourhood');
      await nextFrames(page);
      assert.equal(await page.evaluate(() => window.location.hash), brief);
      const business = page.getByRole('textbox', { name: /^What does this business actually do\?/ });
      assert.equal(await business.inputValue(), 'neighbourhood');
      assert.equal(await trading.inputValue(), 'Harbor Lane');

      await page.keyboard.press('F1');
      const whyBusiness = page.getByRole('button', { name: 'Why “What does this business actually do?” is asked' });
      assert.equal(await whyBusiness.evaluate((b) => b === document.activeElement), true);
      await page.getByRole('tooltip').waitFor();
      await page.keyboard.press('Tab');
      assert.equal(await business.evaluate((t) => t === document.activeElement), true);

      // Every help bubble of the section shows whole: inside the window, and nothing of the
      // page (the findings column beside the form) drawn over any of its corners.
      const bubbleShown = () =>
        page.evaluate(() => {
          const tip = document.querySelector('[role="tooltip"]');
          const box = tip.getBoundingClientRect();
          const inside = box.left >= 0 && box.top >= 0 && box.right <= window.innerWidth && box.bottom <= window.innerHeight;
          // The bubble lets the pointer through; for the probe it takes hits like anything drawn.
          tip.style.pointerEvents = 'auto';
          const inset = 8;
          const corners = [
            [box.left + inset, box.top + inset],
            [box.right - inset, box.top + inset],
            [box.left + inset, box.bottom - inset],
            [box.right - inset, box.bottom - inset],
          ];
          const covered = corners.filter(([x, y]) => !tip.contains(document.elementFromPoint(x, y))).length;
          tip.style.pointerEvents = '';
          return { inside, covered };
        });
      for (const size of [{ width: 1280, height: 800 }, { width: 1024, height: 640 }]) {
        await page.setViewportSize(size);
        const helps = page.getByRole('button', { name: /^Why “.+” is asked$/ });
        const count = await helps.count();
        assert.ok(count >= 5);
        for (let i = 0; i < count; i++) {
          const help = helps.nth(i);
          await help.scrollIntoViewIfNeeded();
          await help.focus();
          await page.getByRole('tooltip').waitFor();
          const shown = await bubbleShown();
          assert.deepEqual(shown, { inside: true, covered: 0 }, `${size.width}×${size.height}: ${await help.getAttribute('aria-label')}`);
        }
      }
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('Escape, or F1 again, from a row’s help gives the answer back its focus and caret; a help clicked with the pointer leaves "g" then "h" to jump', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/briefs/new', setup: clock });
    try {
      const { page } = app;
      await page.getByText('A new project', { exact: true }).click();
      await page.getByLabel(/^Client/).fill('Harbor Lane');
      await page.getByLabel(/^Project/).fill('Ordering site');
      await page.getByRole('button', { name: 'Start the brief' }).click();
      await page.waitForFunction(() => /^#\/briefs\/[0-9a-f-]{36}$/.test(window.location.hash));
      await page.getByRole('heading', { name: /^§1 · Client & business/ }).waitFor();
      const brief = await page.evaluate(() => window.location.hash);
      const business = page.getByRole('textbox', { name: /^What does this business actually do\?/ });
      const help = page.getByRole('button', { name: 'Why “What does this business actually do?” is asked' });
      const focused = (locator) => locator.evaluate((el) => el === document.activeElement);
      // The key is named where it works: on the help, and beside it while the row holds the focus.
      assert.equal(await help.getAttribute('aria-keyshortcuts'), 'F1');
      const hint = page.locator('[data-field="client.what_the_business_does"] kbd');
      const hintShown = () => hint.evaluate((el) => el.checkVisibility({ visibilityProperty: true }));
      assert.equal(await hintShown(), false);

      for (const back of ['Escape', 'F1']) {
        await business.fill('');
        await business.click();
        await page.keyboard.type('A bakery');
        assert.equal(await hintShown(), true);
        // It names the key, whole, within the window.
        assert.equal(await hint.innerText(), 'F1');
        const box = await hint.boundingBox();
        assert.ok(box && box.width > 0 && box.x >= 0 && box.x + box.width <= page.viewportSize().width, JSON.stringify(box));
        // The caret after "A", not at the end: it comes back where it was.
        await business.evaluate((el) => el.setSelectionRange(1, 1));
        await page.keyboard.press('F1');
        assert.equal(await focused(help), true);
        await page.getByRole('tooltip').waitFor();
        await page.keyboard.press(back);
        assert.equal(await focused(business), true, `${back} left the focus elsewhere`);
        await page.getByRole('tooltip').waitFor({ state: 'detached' });
        await page.keyboard.type(' tough');
        await nextFrames(page);
        assert.equal(await business.inputValue(), 'A tough bakery', `after ${back}`);
        assert.equal(await page.evaluate(() => window.location.hash), brief);
      }

      // Opened with the pointer, the help came from no answer: Escape closes it and
      // the focus stays on it, outside any field, where the jump keys are the app's.
      await help.click();
      await page.getByRole('tooltip').waitFor();
      await page.keyboard.press('Escape');
      await page.getByRole('tooltip').waitFor({ state: 'detached' });
      assert.equal(await focused(help), true);
      await pressChord(page, 'g', 'h');
      await page.waitForFunction(() => window.location.hash === '#/home');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('amends the signed Kettle & Crumb brief to v1.1 and signs it', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/briefs/${KETTLE_BRIEF}`, setup: clock });
    try {
      const { page } = app;
      await page.getByRole('button', { name: 'Amend', exact: true }).first().click();
      const amend = page.getByRole('dialog', { name: 'Amend v1.0' });
      await amend.getByLabel(/^Field/).selectOption('client.what_the_business_does');
      await amend.getByLabel(/^Is now/).fill('A coffee shop and roastery with a bakery counter.');
      await amend.getByLabel(/^Why/).fill('Tamar asked for the roastery to lead.');
      await amend.getByLabel(/^Impact/).fill('none');
      await amend.getByLabel(/^Your initials/).fill('cm');
      await amend.getByRole('button', { name: 'Create v1.1' }).click();
      await page.getByText('v1.1 created', { exact: true }).first().waitFor();
      await page.waitForFunction((id) => /^#\/briefs\/[0-9a-f-]{36}$/.test(window.location.hash) && !window.location.hash.endsWith(id), KETTLE_BRIEF);

      const sign = page.getByRole('button', { name: 'Sign & export' }).first();
      await page.waitForFunction(() => [...document.querySelectorAll('button')].some((b) => b.textContent === 'Sign & export' && !b.disabled));
      await sign.click();
      const dialog = page.getByRole('dialog', { name: 'Sign the brief — v1.1' });
      await dialog.getByLabel(/^Initials/).fill('cm');
      await dialog.getByRole('button', { name: 'Sign v1.1' }).click();
      await page.getByText('Signed v1.1', { exact: true }).first().waitFor();
      await page.locator(':text-is("Superseded"):visible').first().waitFor();
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('previews the export pack in the browser', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/briefs/${KETTLE_BRIEF}`, setup: clock });
    try {
      const { page } = app;
      await page.getByRole('button', { name: 'Export pack' }).first().click();
      const dialog = page.getByRole('dialog', { name: 'Export pack — v1.0' });
      await dialog.getByText(/Start the desktop app in its development mode \(make run\)/).waitFor();
      const preview = await dialog.getByTestId('export-preview').innerText();
      assert.match(preview, /Kettle and Crumb Ltd/);
      assert.equal(await dialog.getByRole('button', { name: 'Choose a folder & write' }).count(), 0);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('inside the shell, picks a folder, sends the files and shows what was written', async () => {
    const app = await openApp(browser, 'demo', {
      hash: `#/briefs/${KETTLE_BRIEF}`,
      setup: async (page) => {
        await clock(page);
        await installFakeShell(page, (call) => {
          // The shell hands out an id for the picked folder; the export resolves it to the folder.
          const picked = { id: 'pick-kettle', path: '/home/casey/kettle-and-crumb' };
          if (call.command === 'plugin:dialog|open') return { ok: true, value: call.args.pickId ? picked : picked.path };
          if (call.command === 'export_brief_pack') {
            if (call.args.destDir !== picked.id) return { ok: false, error: { code: 'DEST_NOT_PICKED', message: 'not picked' } };
            const bytes = call.args.files.reduce((sum, file) => sum + (file.contents.text ?? file.contents.base64).length, 0);
            return { ok: true, value: { destDir: picked.path, written: call.args.files.map((file) => file.relPath), bytes } };
          }
          return undefined;
        });
      },
    });
    try {
      const { page } = app;
      await page.getByRole('button', { name: 'Export pack' }).first().click();
      const dialog = page.getByRole('dialog', { name: 'Export pack — v1.0' });
      await dialog.getByRole('button', { name: 'Choose a folder & write' }).click();
      const done = dialog.getByTestId('export-done');
      await done.waitFor();
      assert.match((await done.innerText()).replace(/\n+/g, '\n'), /^1 file · [\d.]+ KB\n\/home\/casey\/kettle-and-crumb\nBRIEF\.md$/);

      const calls = (await shellCalls(page)).filter((call) => !call.command.startsWith('plugin:store|'));
      const pick = calls.find((call) => call.command === 'plugin:dialog|open');
      assert.equal(pick.args.directory, true);
      assert.equal(pick.args.pickId, true);
      const sent = calls.find((call) => call.command === 'export_brief_pack');
      assert.equal(sent.args.destDir, 'pick-kettle');
      assert.deepEqual(sent.args.files.map((file) => file.relPath), ['BRIEF.md']);
      assert.match(sent.args.files[0].contents.text, /Kettle and Crumb Ltd/);
      assert.ok(calls.indexOf(pick) < calls.indexOf(sent));
      await dialog.getByRole('button', { name: 'Done' }).waitFor();
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
