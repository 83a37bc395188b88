import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openApp } from './support.mjs';

// The smallest window the shell allows.
const MIN_WINDOW = { width: 1024, height: 640 };
const CM = 'eli@tolvaran.example';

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
        if (toggle) await rail.getByRole('button', { name: toggle }).click();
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
});
