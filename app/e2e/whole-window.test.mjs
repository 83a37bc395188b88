// Every screen the rail reaches, and the project screen's tabs, at the
// smallest window the shell allows and at a common laptop size, in both
// themes: nothing the top bar, the stage strip or a screen's main action
// holds is off-screen or covered, the window never scrolls while the
// keyboard walks the screen, and no text runs out of the box that holds it.
// One page per size and theme; each finding is collected, so one run names
// every defect rather than the first.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { TEST_CEILING_MS, WAIT_CEILING_MS, launchBrowser, openApp } from './support.mjs';

const WINDOWS = [
  { width: 1024, height: 640 },
  { width: 1280, height: 800 },
];
const THEMES = ['light', 'dark'];
const PROJECT = 'dem00000-0000-4000-8000-0000000000b1';
const PROJECT_TABS = ['Overview', 'Brief', 'Repository', 'QA review', 'Contract', 'Commercial'];
// A name one short of the limit, in a right-to-left script, to show what a
// long name does to the pickers, cards and headings that carry it.
const LONG_NAME = `${'מסעדת הזית הירוק '.repeat(7)}`.slice(0, 119);
// Controls beside the page header that a screen is for.
const MAIN_ACTIONS = {
  '/brain': ['New category'],
};
// Each Tab goes through the browser, so the walk is bounded per screen, and
// it is taken in one theme per size: a palette moves no box.
const MAX_TAB_STOPS = 40;
const WALK_THEME = 'light';

/**
 * Opens the screen at `path`, noting the heading of the screen it leaves:
 * the router may keep that screen up while the next one loads, so the next
 * counts as drawn only once that heading has gone.
 */
async function visit(page, path) {
  await page.evaluate((to) => {
    window.__lastHeading = document.getElementById('main')?.querySelector('h2, h3') ?? null;
    window.location.hash = to;
  }, path);
}

/**
 * Waits until the screen has drawn: a heading in the scroll region that the
 * screen before did not have, and no read still spinning. Then the region
 * goes back to its top, where a visit lands. A screen that never settles is
 * named, with what its region held.
 */
async function settle(page, label) {
  try {
    await page.waitForFunction(
      () => {
        const main = document.getElementById('main');
        const heading = main?.querySelector('h2, h3');
        return Boolean(heading) && heading !== window.__lastHeading && !main.querySelector('.ui-spin');
      },
      null,
      { timeout: WAIT_CEILING_MS },
    );
  } catch (error) {
    const held = await page.evaluate(() => {
      const main = document.getElementById('main');
      const heading = main?.querySelector('h2, h3');
      return {
        hash: window.location.hash,
        heading: heading?.textContent ?? null,
        sameHeading: Boolean(heading) && heading === window.__lastHeading,
        spinning: main ? main.querySelectorAll('.ui-spin').length : null,
        text: (main?.innerText ?? '').slice(0, 300),
      };
    });
    throw new Error(`${label} never settled: ${JSON.stringify(held)} (${error.message})`);
  }
  await page.evaluate(async () => {
    await document.fonts.ready;
    document.getElementById('main').scrollTop = 0;
  });
}

/** What is wrong with the screen as drawn; runs in the page. */
function inspect({ extraActions, theme }) {
  const problems = [];
  const vw = window.innerWidth;
  const vh = window.innerHeight;
  const main = document.getElementById('main');
  const name = (el) => (el.getAttribute('aria-label') || el.textContent || el.tagName).trim().replace(/\s+/g, ' ').slice(0, 50);
  const hidden = (el) => {
    const box = el.getBoundingClientRect();
    return box.width <= 1 || box.height <= 1 || getComputedStyle(el).visibility === 'hidden';
  };

  // Whole inside the window and the top-most thing at its centre.
  const reachable = (el, what) => {
    if (hidden(el)) return;
    const box = el.getBoundingClientRect();
    if (box.left < -0.5 || box.top < -0.5 || box.right > vw + 0.5 || box.bottom > vh + 0.5) {
      problems.push(`${what} "${name(el)}" lies outside the window (${Math.round(box.left)}..${Math.round(box.right)} × ${Math.round(box.top)}..${Math.round(box.bottom)})`);
      return;
    }
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    if (!hit || !(el.contains(hit) || hit.contains(el))) {
      problems.push(`${what} "${name(el)}" is under ${hit ? `${hit.tagName.toLowerCase()} "${name(hit)}"` : 'nothing'}`);
    }
  };

  const bar = document.querySelector('header[data-drag-region]');
  for (const el of bar.querySelectorAll('h1, button, select, a, [title]')) reachable(el, 'top bar');

  const strip = main.querySelector('ol[aria-label="The seven pipeline stages"]');
  if (strip) for (const el of strip.querySelectorAll('li > *')) reachable(el, 'stage strip');

  const header = main.querySelector('header');
  if (header) for (const el of header.querySelectorAll('button, select, a[href], input')) reachable(el, 'main action');
  for (const label of extraActions) {
    const el = [...main.querySelectorAll('button, a[href]')].find((candidate) => candidate.textContent.trim() === label);
    if (el) reachable(el, 'main action');
    else problems.push(`main action "${label}" is missing`);
  }

  // Text runs out of its box: the text's own extent, cut by whatever clips
  // it on the way up, must stay inside the element that lays it out.
  const styles = new Map();
  const styleOf = (el) => {
    if (!styles.has(el)) {
      const style = getComputedStyle(el);
      styles.set(el, { clips: style.overflowX !== 'visible', inline: style.display.startsWith('inline'), placed: style.position === 'absolute' || style.position === 'fixed' });
    }
    return styles.get(el);
  };
  const range = document.createRange();
  const owners = new Map();
  const walker = document.createTreeWalker(document.getElementById('root'), NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.data.trim()) continue;
    range.selectNodeContents(node);
    const rect = range.getBoundingClientRect();
    if (rect.width === 0) continue;
    const owner = node.parentElement;
    const seen = owners.get(owner);
    owners.set(owner, seen ? { left: Math.min(seen.left, rect.left), right: Math.max(seen.right, rect.right) } : { left: rect.left, right: rect.right });
  }
  for (const [owner, text] of owners) {
    // A placed label (a chart's axis) is drawn over its slot on purpose.
    if (hidden(owner) || styleOf(owner).placed || owner.closest('.sr-only, dialog, [role="tooltip"], svg, pre, code')) continue;
    let { left, right } = text;
    let box = owner;
    while (box.parentElement && box !== main && styleOf(box).inline) box = box.parentElement;
    for (let el = owner; el && el !== document.body; el = el.parentElement) {
      if (styleOf(el).clips) {
        const cut = el.getBoundingClientRect();
        left = Math.max(left, cut.left);
        right = Math.min(right, cut.right);
      }
      if (el === box) {
        const parent = box.parentElement.getBoundingClientRect();
        if (left < parent.left - 1 || right > parent.right + 1) {
          const where = `${box.parentElement.tagName.toLowerCase()}.${[...box.parentElement.classList].slice(0, 3).join('.')}`;
          problems.push(`text "${name(owner)}" runs ${Math.round(Math.max(parent.left - left, right - parent.right))} px out of ${where}`);
        }
        break;
      }
    }
  }

  // A control that cuts its own value short.
  const canvas = document.createElement('canvas').getContext('2d');
  for (const select of document.querySelectorAll('#root select')) {
    if (hidden(select) || select.selectedIndex < 0) continue;
    const style = getComputedStyle(select);
    canvas.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const needed = canvas.measureText(select.options[select.selectedIndex].text).width + parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    // Cut short is allowed only with the whole text in its tooltip.
    if (needed > select.clientWidth + 1 && select.title !== select.options[select.selectedIndex].text) problems.push(`select "${select.getAttribute('aria-label') ?? select.options[select.selectedIndex].text}" cuts its value (${Math.round(needed)} px in ${select.clientWidth})`);
  }
  for (const input of document.querySelectorAll('#root input[type="date"]')) {
    if (!hidden(input) && input.scrollWidth > input.clientWidth + 1) problems.push(`date field "${input.id || input.name}" cuts its value`);
  }

  // A region that scrolls sideways hides part of what it holds; the board is the one meant to.
  for (const el of main.querySelectorAll('*')) {
    const x = getComputedStyle(el).overflowX;
    if ((x === 'auto' || x === 'scroll') && el.scrollWidth > el.clientWidth + 1 && !el.matches('[data-board-lanes], textarea, pre, pre *')) {
      problems.push(`"${name(el)}" scrolls sideways by ${el.scrollWidth - el.clientWidth} px`);
    }
  }

  // In the dark palette no panel-sized block paints a light ground (a tile's inverted figure is smaller).
  if (theme === 'dark') {
    const probe = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
    for (const el of main.querySelectorAll('section, div, article')) {
      const box = el.getBoundingClientRect();
      if (box.width * box.height < 40_000) continue;
      const ground = getComputedStyle(el).backgroundColor;
      if (ground === 'rgba(0, 0, 0, 0)' || ground === 'transparent') continue;
      probe.fillStyle = ground;
      probe.fillRect(0, 0, 1, 1);
      const [r, g, b] = probe.getImageData(0, 0, 1, 1).data;
      if (0.2126 * r + 0.7152 * g + 0.0722 * b > 128) problems.push(`"${name(el)}" is a light block in the dark theme`);
    }
  }

  const doc = document.scrollingElement;
  if (doc.scrollHeight > vh || doc.scrollWidth > vw) problems.push(`the document is ${doc.scrollWidth} × ${doc.scrollHeight}, larger than the window`);
  return problems;
}

/** Tabs from the top of the scroll region through its controls; the window must not move. */
async function walkByKeyboard(page) {
  const stops = await page.evaluate(() => {
    window.__windowMoved = 0;
    if (!window.__noteScroll) {
      // Every box outside the scroll regions: the document and the frame around the screen.
      window.__noteScroll = () => {
        const frame = [...document.querySelectorAll('#root, #root > *, #main, #main ~ *')].filter((el) => !el.matches('#main'));
        const offsets = [window.scrollX, window.scrollY, ...frame.flatMap((el) => [el.scrollTop, el.scrollLeft])];
        const parents = [];
        for (let el = document.getElementById('main').parentElement; el; el = el.parentElement) parents.push(el.scrollTop, el.scrollLeft);
        window.__windowMoved = Math.max(window.__windowMoved, ...offsets, ...parents);
      };
      window.addEventListener('scroll', () => window.__noteScroll(), true);
    }
    const main = document.getElementById('main');
    main.scrollTop = 0;
    main.focus();
    return main.querySelectorAll('a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex="0"]').length;
  });
  for (let i = 0; i < Math.min(stops, MAX_TAB_STOPS); i += 1) await page.keyboard.press('Tab');
  return page.evaluate(() => {
    window.__noteScroll();
    return window.__windowMoved;
  });
}

describe('every screen whole in the window', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  for (const size of WINDOWS) {
    for (const theme of THEMES) {
      it(`at ${size.width}×${size.height} in the ${theme} theme`, { timeout: TEST_CEILING_MS }, async () => {
        const app = await openApp(browser, 'demo', {
          hash: '#/pipeline',
          waitFor: '#main',
          setup: async (page) => {
            await page.setViewportSize(size);
            await page.emulateMedia({ colorScheme: theme });
            await page.addInitScript((value) => localStorage.setItem('tolvaran-plim:theme', value), theme);
          },
        });
        const { page } = app;
        const found = [];
        try {
          assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), theme);
          // A project whose client and name are as long as they may be.
          await page.getByRole('button', { name: 'New project' }).click();
          const dialog = page.getByRole('dialog', { name: 'New project' });
          await dialog.getByRole('textbox', { name: 'Client' }).fill(LONG_NAME);
          await dialog.getByRole('textbox', { name: 'Project' }).fill(LONG_NAME);
          await dialog.getByRole('button', { name: 'Create project' }).click();
          await dialog.waitFor({ state: 'hidden' });
          // The creation toast is a passing overlay, not part of any screen: on a slow machine it
          // would still lie over the next screen's strip, so it is dismissed before the walk.
          await page.mouse.move(1, 1);
          await page.evaluate(() => {
            for (const dismiss of document.querySelectorAll('.ui-toast button[aria-label="Dismiss"]')) dismiss.click();
          });
          await page.waitForFunction(() => !document.querySelector('.ui-toast'), null, { timeout: WAIT_CEILING_MS });

          const rows = await page
            .getByRole('navigation', { name: 'Main' })
            .getByRole('link')
            .evaluateAll((links) => links.map((link) => new URL(link.href).hash.slice(1)));
          assert.ok(rows.length >= 16, `the owner's rail reaches every screen (${rows.length})`);
          const screens = [
            ...rows.map((path) => ({ path, label: path })),
            ...PROJECT_TABS.map((tab) => ({ path: `/projects/${PROJECT}`, tab, label: `project ${tab}` })),
          ];
          for (const screen of screens) {
            if (new URL(page.url()).hash !== `#${screen.path}`) {
              await visit(page, screen.path);
              await settle(page, screen.label);
            }
            if (screen.tab) {
              await page.getByRole('tab', { name: screen.tab, exact: true }).click();
              await page.getByRole('tabpanel').waitFor({ timeout: WAIT_CEILING_MS });
              await page.waitForFunction(() => !document.querySelector('#main .ui-spin'), null, { timeout: WAIT_CEILING_MS });
              await page.evaluate(() => {
                document.getElementById('main').scrollTop = 0;
              });
            }
            await page.mouse.move(1, 1);
            await page.evaluate(() => document.activeElement?.blur());
            const problems = await page.evaluate(inspect, { extraActions: MAIN_ACTIONS[screen.path] ?? [], theme });
            if (theme === WALK_THEME) {
              const moved = await walkByKeyboard(page);
              if (moved > 0) problems.push(`the window scrolled ${moved} px while tabbing`);
            }
            found.push(...problems.map((problem) => `${screen.label}: ${problem}`));
          }
          assert.deepEqual(found, []);
          assert.deepEqual(app.errors, []);
        } finally {
          await app.close();
        }
      });
    }
  }
});
