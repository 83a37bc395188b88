import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { brokenRuns, launchBrowser, nextFrames, openApp } from './support.mjs';

// The smallest window the shell allows.
const MIN_WINDOW = { width: 1024, height: 640 };
const CM = 'eli@tolvaran.example';
// The seeded project at QA review, whose brief builder carries the project's name in the bar.
const REVIEW_PROJECT = 'dem00000-0000-4000-8000-0000000000b1';

async function signIn(page, email, password) {
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in' }).click();
}

/** Whether the element is inside the viewport and is what a click at its centre reaches. */
async function reachable(locator) {
  await locator.scrollIntoViewIfNeeded();
  return locator.evaluate((el) => {
    const box = el.getBoundingClientRect();
    const inside = box.top >= 0 && box.left >= 0 && box.bottom <= window.innerHeight && box.right <= window.innerWidth;
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return { inside, hit: Boolean(hit && el.contains(hit)) };
  });
}

async function focusedOutline(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    const style = getComputedStyle(el);
    return { tag: el.tagName, inRail: Boolean(el.closest('nav[aria-label="Main"]')), style: style.outlineStyle, width: style.outlineWidth };
  });
}

/** From the rail's toggle, tabs back into its rows; returns the focused row's outline. */
async function tabIntoRail(rail) {
  await rail.getByRole('button', { name: /the sidebar/ }).focus();
  const page = rail.page();
  for (let i = 0; i < 5; i += 1) {
    await page.keyboard.press('Shift+Tab');
    const focused = await focusedOutline(page);
    if (focused.inRail && focused.tag === 'A') return focused;
  }
  throw new Error('Shift+Tab never reached a rail row');
}

/** Waits until the screen has drawn: a heading in the main region and nothing spinning. */
async function drawn(page) {
  await page.waitForFunction(() => {
    const main = document.getElementById('main');
    return Boolean(main?.querySelector('h2, h3')) && !main.querySelector('.ui-spin');
  });
  await page.evaluate(() => document.fonts.ready);
}

describe('the smallest window, in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  async function open(hash) {
    const app = await openApp(browser, 'demo', { hash });
    await app.page.setViewportSize(MIN_WINDOW);
    return app;
  }

  it('declares both colour schemes in the page head, before any style sheet', async () => {
    const app = await open('');
    try {
      const scheme = await app.page.evaluate(() => document.head.querySelector('meta[name="color-scheme"]')?.getAttribute('content'));
      assert.equal(scheme, 'light dark');
    } finally {
      await app.close();
    }
  });

  it('keeps the sign-in canvas heading reachable after a refused sign-in grows the card', async () => {
    const app = await open('#/home');
    try {
      const { page } = app;
      await page.getByRole('button', { name: 'Sign out' }).click();
      await signIn(page, 'nobody@tolvaran.example', 'anything');
      await page.getByText(/do not match an account/).first().waitFor();
      for (const target of [page.getByText('Internal · Tolvaran'), page.getByRole('heading', { name: 'Tolvaran Plim' })]) {
        assert.deepEqual(await reachable(target), { inside: true, hit: true });
      }
      assert.deepEqual(await reachable(page.getByRole('button', { name: 'Sign in' })), { inside: true, hit: true });
    } finally {
      await app.close();
    }
  });

  it('lets every rail row be reached and clicked, expanded and collapsed, with a focus ring on Tab', async () => {
    const app = await open('#/home');
    try {
      const { page } = app;
      await page.getByRole('button', { name: 'Sign out' }).click();
      await signIn(page, CM, 'any password');
      const rail = page.getByRole('navigation', { name: 'Main' });
      await rail.getByRole('link').first().waitFor();

      for (const toggle of [null, 'Collapse the sidebar']) {
        if (toggle) {
          await rail.getByRole('button', { name: toggle }).click();
          await rail.getByRole('button', { name: 'Expand the sidebar' }).waitFor();
        }
        const rows = await rail.getByRole('link').all();
        assert.ok(rows.length >= 15, `the CM sees every staff row (${rows.length})`);
        for (const row of rows) {
          const name = await row.evaluate((el) => el.textContent);
          assert.deepEqual(await reachable(row), { inside: true, hit: true }, `${toggle ?? 'expanded'}: ${name}`);
        }
        const ring = await tabIntoRail(rail);
        assert.deepEqual({ style: ring.style, width: ring.width }, { style: 'solid', width: '2px' }, toggle ?? 'expanded');
      }

      // Collapsed, the focused row's tooltip floats beside the rail instead
      // of being cut off by the rows' scrolling column.
      const tip = page.getByRole('tooltip');
      await tip.waitFor();
      const focused = page.locator(':focus');
      const [tipBox, rowBox, railBox] = await Promise.all([tip.boundingBox(), focused.boundingBox(), rail.boundingBox()]);
      assert.ok(tipBox.x >= rowBox.x + rowBox.width, 'the tooltip opens beside its row');
      assert.ok(tipBox.x + tipBox.width > railBox.x + railBox.width + 100, 'and reaches well past the rail');
      assert.equal(await tip.evaluate((el) => getComputedStyle(el).position), 'fixed');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('wraps contract titles between words and keeps each signed date-time on one line, with the Document column still in view', async () => {
    const app = await open('#/contracts');
    try {
      const { page } = app;
      const titles = page.locator('main table tbody a[href^="#/contracts/"]');
      await titles.first().waitFor();
      await drawn(page);
      assert.ok((await titles.count()) >= 3);
      for (const title of await titles.all()) {
        assert.deepEqual(await title.evaluate(brokenRuns, '\\S+'), [], await title.textContent());
      }
      const dateTime = '\\d{1,2} \\p{L}{3} \\d{4} · \\d{2}:\\d{2}';
      const table = page.locator('main table');
      const signed = await table.evaluate((el, source) => el.innerText.match(new RegExp(source, 'gu'))?.length ?? 0, dateTime);
      assert.ok(signed >= 2, `signed date-times in the register: ${signed}`);
      assert.deepEqual(await table.evaluate(brokenRuns, dateTime), []);
      const documentColumn = page.getByRole('columnheader', { name: 'Document' });
      assert.deepEqual(await reachable(documentColumn), { inside: true, hit: true });
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('gives the bar’s subtitle room for more than a letter', async () => {
    const app = await open(`#/projects/${REVIEW_PROJECT}/brief`);
    try {
      const { page } = app;
      await drawn(page);
      const subtitle = page.locator('header[data-drag-region] [title="Olive Row Bistro website"]');
      await subtitle.waitFor();
      const box = await subtitle.evaluate((el) => {
        const bar = el.closest('header');
        return { width: el.getBoundingClientRect().width, spills: bar.scrollWidth > bar.clientWidth };
      });
      assert.ok(box.width >= 96, `the subtitle is ${box.width} px wide`);
      assert.equal(box.spills, false);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('shows the economics tiles’ hints whole, wrapped instead of cut', async () => {
    const app = await open('#/economics');
    try {
      const { page } = app;
      await page.getByText('Reported windows, all projects').waitFor();
      await drawn(page);
      const hints = ['On the ledger', 'Reported windows, all projects', 'Projects with at least one bounce', 'No billed project is on hold'];
      const cut = [];
      for (const hint of hints) {
        const box = page.locator('main header').getByText(hint, { exact: true });
        if (await box.evaluate((el) => el.scrollWidth > el.clientWidth)) cut.push(hint);
      }
      assert.deepEqual(cut, []);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('keeps the knowledge base rail’s counts whole and offers a title’s tooltip only when the title is cut, beside the rail', async () => {
    const app = await open('#/brain');
    try {
      const { page } = app;
      const rail = page.getByRole('navigation', { name: 'Knowledge base' });
      await rail.getByRole('button', { name: 'Kickoff checklist' }).waitFor();
      await drawn(page);
      const counts = rail.locator('p').first();
      assert.deepEqual(await counts.evaluate((el) => [el, ...el.children].filter((box) => box.scrollWidth > box.clientWidth).length), 0);
      assert.deepEqual(await counts.evaluate(brokenRuns, '\\d+ \\p{L}+'), []);
      assert.match(await counts.innerText(), /^\d+ documents ·\s+\d+ categories$/u);

      // A title too long for the rail beside the seeded ones that fit.
      const long = 'What the website base includes, and what a retainer adds on top of it';
      await rail.getByRole('button', { name: /^New document in / }).first().click();
      const dialog = page.getByRole('dialog', { name: 'New document' });
      await dialog.getByLabel('Title').fill(long);
      await dialog.getByRole('button', { name: 'Create document' }).click();
      await dialog.waitFor({ state: 'hidden' });
      const cutRow = rail.getByRole('button', { name: long });
      await cutRow.waitFor();
      await drawn(page);

      // Focus opens a tooltip at once, so a row that offers none shows none by the next frames.
      const whole = rail.getByRole('button', { name: 'Kickoff checklist' });
      assert.equal(await whole.getAttribute('title'), null);
      await whole.focus();
      await nextFrames(page);
      assert.equal(await page.getByRole('tooltip').count(), 0, 'a title shown whole has no tooltip');

      assert.equal(await cutRow.getAttribute('title'), null);
      await cutRow.focus();
      const tip = page.getByRole('tooltip');
      await tip.waitFor();
      assert.equal(await tip.textContent(), long);
      const tipBox = await tip.boundingBox();
      const covered = await rail.locator('li button').evaluateAll(
        (rows, box) =>
          rows
            .filter((row) => {
              const r = row.getBoundingClientRect();
              return r.left < box.x + box.width && box.x < r.right && r.top < box.y + box.height && box.y < r.bottom;
            })
            .map((row) => row.textContent),
        tipBox,
      );
      assert.deepEqual(covered, [], 'the tooltip sits beside the rows, over none of them');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('keeps every economics figure on one line with its unit', async () => {
    const app = await open('#/economics');
    try {
      const { page } = app;
      await page.getByText('Reported so far', { exact: false }).waitFor();
      await drawn(page);
      const figure = '\\d[\\d.,]*\\s(?:min|h|k|M|d)(?![\\p{L}])';
      const figures = await page.locator('main').evaluate((main, source) => main.innerText.match(new RegExp(source, 'gu'))?.length ?? 0, figure);
      assert.ok(figures >= 6, `figures on the screen: ${figures}`);
      assert.deepEqual(await page.locator('main').evaluate(brokenRuns, figure), []);
      // However narrow a column gets: every block at its narrowest breaks at every chance it has.
      await page.addStyleTag({ content: '#main div, #main p, #main dd, #main li, #main td { width: min-content !important; }' });
      assert.deepEqual(await page.locator('main').evaluate(brokenRuns, figure), []);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
