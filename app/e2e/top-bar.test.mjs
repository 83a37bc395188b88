// The top bar's subtitle, the name of the record the address names, at the
// smallest window the shell allows and at the size it opens at: whatever room
// the bar's controls leave, it shows whole words or none, never a stub of one.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, nextFrames, openApp } from './support.mjs';

const WINDOWS = [
  { width: 1024, height: 640 },
  { width: 1280, height: 800 },
];
const demoId = (suffix) => `dem00000-0000-4000-8000-0000000000${suffix}`;
// Record screens with the bar's title and the record's name; the brief builder's bar has the least room.
const SCREENS = [
  { hash: `#/projects/${demoId('b1')}/brief`, title: 'Brief builder', name: 'Olive Row Bistro website' },
  { hash: `#/projects/${demoId('b1')}`, title: 'Project', name: 'Olive Row Bistro website' },
  { hash: `#/projects/${demoId('b2')}`, title: 'Project', name: 'Kettle & Crumb website' },
  { hash: `#/projects/${demoId('b3')}`, title: 'Project', name: 'Saffron Street ordering' },
  { hash: `#/clients/${demoId('j1')}`, title: 'Client', name: 'Olive Row Bistro' },
];

/** The subtitle as drawn: what it shows, what it says to assistive technology, and whether its box cuts it. */
function drawnSubtitle(el) {
  const shown = [...el.childNodes]
    .filter((node) => !(node instanceof Element && node.classList.contains('sr-only')))
    .map((node) => node.textContent)
    .join('');
  return { shown, spoken: el.textContent.replace('…', ''), cut: el.scrollWidth > el.clientWidth, width: el.clientWidth };
}

describe('the top bar’s subtitle', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  for (const size of WINDOWS) {
    it(`shows whole words of the record’s name or none, at ${size.width}×${size.height}`, async () => {
      const app = await openApp(browser, 'demo', { hash: '#/pipeline', setup: (page) => page.setViewportSize(size) });
      const { page } = app;
      try {
        for (const screen of SCREENS) {
          await page.evaluate((hash) => {
            window.location.hash = hash;
          }, screen.hash);
          // The bar of the screen before may carry the same name: this screen's title says the bar is its own.
          const bar = page.locator('header[data-drag-region]');
          await bar.getByRole('heading', { level: 1, name: screen.title, exact: true }).waitFor();
          const subtitle = bar.locator(`[title="${screen.name}"]`);
          await subtitle.waitFor();
          // The fit is measured in the house font, redrawn once it has arrived.
          await page.evaluate(() => document.fonts.ready);
          await nextFrames(page);
          const drawn = await subtitle.evaluate(drawnSubtitle);
          const where = `${screen.hash}: ${JSON.stringify(drawn)}`;
          assert.equal(drawn.cut, false, `its box cuts no text (${where})`);
          assert.equal(drawn.spoken, screen.name, `the whole name stays readable (${where})`);
          if (drawn.shown !== screen.name && drawn.shown !== '') {
            assert.ok(drawn.shown.endsWith('…'), where);
            const words = drawn.shown.slice(0, -1);
            assert.ok(screen.name.startsWith(words) && /^\s/u.test(screen.name.slice(words.length)), `cut between words (${where})`);
          }
          // The bar opens at this size: there the brief builder's subtitle must say something.
          if (size.width === 1280) assert.notEqual(drawn.shown, '', where);
        }
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });
  }
});
