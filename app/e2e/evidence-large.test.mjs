// A QA report of three megabytes through the evidence screen: the paste, the
// parse, the confirm screen, the QA card and the archived file.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openApp, toast } from './support.mjs';
import { findingId, largeQaReport, pasteThroughClipboard } from './large-evidence.mjs';

const RELEASE = 'dem00000-0000-4000-8000-0000000000b3';
const LIST_LIMIT = 50;
const JOINED_LIMIT = 12;
const grouped = (n) => n.toLocaleString('en');

// The frames in which the pasted text's count and then its type guess are
// first drawn: the paste shows before the whole text has been read for its
// type, and the page goes on drawing frames while it is.
function recordPasteFrames(page, count, hint) {
  return page.evaluate(
    ([count, hint]) => {
      const shown = (text) => [...document.querySelectorAll('dialog span, dialog p')].some((el) => el.textContent === text);
      const frames = { count: null, hint: null, n: 0 };
      window.__pasteFrames = frames;
      const tick = () => {
        frames.n += 1;
        if (frames.count === null && shown(count)) frames.count = frames.n;
        if (frames.hint === null && shown(hint)) frames.hint = frames.n;
        if (frames.hint === null) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    },
    [count, hint],
  );
}

// Scrolls `box` to its end until the text's last line is inside it: blocks
// drawn on the way in take their own height, which moves the end.
async function scrollToLastLine(page, box, lastLine) {
  return box.evaluate(async (el, line) => {
    const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
    const pre = el.querySelector('pre');
    for (let tries = 0; tries < 50; tries += 1) {
      el.scrollTop = el.scrollHeight;
      el.scrollIntoView({ block: 'nearest' });
      await frame();
      const last = pre.lastElementChild;
      const node = last.firstChild;
      const at = node.data.lastIndexOf(line);
      if (at < 0) return { error: 'the last block does not end with the last line' };
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + line.length);
      const rect = range.getClientRects()[0];
      const view = el.getBoundingClientRect();
      const seen = { top: Math.max(view.top, 0), bottom: Math.min(view.bottom, innerHeight) };
      if (rect && rect.top >= seen.top && rect.bottom <= seen.bottom + 1) {
        const hit = document.elementFromPoint(rect.left + 4, rect.top + rect.height / 2);
        return { shown: true, hitBlock: hit === last, tries };
      }
      if (tries === 49) return { shown: false, rect: rect && { top: rect.top, bottom: rect.bottom }, seen, scrollTop: el.scrollTop, scrollHeight: el.scrollHeight };
    }
    return { shown: false };
  }, lastLine);
}

describe('a QA report of three megabytes on the evidence screen', () => {
  let browser;
  let app;
  const { text, findings } = largeQaReport();
  const lastLine = text.trimEnd().split('\n').at(-1);
  before(async () => {
    browser = await launchBrowser();
    app = await openApp(browser, 'demo', { hash: `#/evidence/${RELEASE}` });
    await app.page.setViewportSize({ width: 1280, height: 800 });
  });
  after(async () => {
    await app?.close();
    await browser?.close();
  });

  it('takes the paste without holding the page, shows the parse working, and draws a bounded confirm screen', async () => {
    const { page } = app;
    await page.locator('main').getByRole('button', { name: 'Import evidence' }).click();
    const dialog = page.getByRole('dialog', { name: 'Import evidence' });
    const area = dialog.getByLabel('or paste it');
    assert.equal(await area.evaluate((el) => getComputedStyle(el).fontVariantLigatures), 'none');
    const count = `${grouped(text.length)} characters ready`;
    const hint = 'Read as QA-REPORT.md from its structure.';
    await recordPasteFrames(page, count, hint);
    await pasteThroughClipboard(page, area, text);
    await dialog.getByText(hint).waitFor();
    const frames = await page.evaluate(() => window.__pasteFrames);
    assert.ok(frames.count !== null && frames.hint > frames.count, `the count was first drawn in frame ${frames.count}, the guess in ${frames.hint}`);

    // The parse may end before a poll from here could see it working, so the page notes the busy button itself.
    await page.evaluate(() => {
      window.__sawParsing = false;
      const seen = () => [...document.querySelectorAll('dialog button')].some((b) => b.textContent.includes('Parsing…'));
      const observer = new MutationObserver(() => {
        if (seen()) {
          window.__sawParsing = true;
          observer.disconnect();
        }
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await dialog.getByRole('button', { name: 'Parse and preview' }).click();
    const confirm = page.getByRole('dialog', { name: 'Confirm before archiving' });
    await confirm.waitFor();
    assert.equal(await page.evaluate(() => window.__sawParsing), true, 'the button never read "Parsing…"');
    const archived = confirm.getByRole('region', { name: 'What will be archived' });
    await archived.getByText(`Findings · ${grouped(findings)}`).waitFor();
    assert.equal(await archived.getByText(/^QA-\d{5}$/).count(), LIST_LIMIT);
    await archived.getByText(`and ${grouped(findings - LIST_LIMIT)} more`, { exact: true }).waitFor();
    const notes = confirm.getByRole('region', { name: 'Parser notes' });
    assert.equal(await notes.getByText(/^SEVERITY_UNKNOWN/).count(), LIST_LIMIT);
    // Thousands of notes, and every count beside them, print their digits grouped.
    const notesHeading = await notes.getByRole('heading').first().textContent();
    assert.match(notesHeading, /^Parser notes · \d{1,3}(,\d{3})+ notes$/);
    const deltaLine = new RegExp(`^${grouped(findings)} new( · [\\d,]+ \\w+)* vs run 2$`);
    assert.equal(await archived.getByText(deltaLine).count(), 1);
    await notes.getByText(/^and [\d,]+ more$/).waitFor();
    // Every finding is new against the archived run 2: the delta names the first ids only.
    const firstIds = Array.from({ length: JOINED_LIMIT }, (_, i) => findingId(i)).join(' · ');
    await archived.getByText(`${firstIds} · and ${grouped(findings - JOINED_LIMIT)} more`, { exact: true }).waitFor();
    assert.deepEqual(app.errors, []);
    assert.deepEqual(await app.cspViolations(), []);
  });

  it('archives it, and the QA card names the first ids of its delta', async () => {
    const { page } = app;
    await page.getByRole('dialog', { name: 'Confirm before archiving' }).getByRole('button', { name: 'Archive' }).click();
    await toast(page, 'QA report run 3 archived');
    const card = page.locator('main').getByRole('region', { name: 'QA reports' }).locator('li').filter({ hasText: 'RUN 3' });
    await card.getByText(`New ${grouped(findings)}`).waitFor();
    assert.equal(await card.getByText(new RegExp(`^${grouped(findings)} new( · [\\d,]+ \\w+)* vs run 2$`)).count(), 1);
    const ids = card.getByText(new RegExp(`^${findingId(0)} · `));
    assert.equal(await ids.innerText(), `${Array.from({ length: JOINED_LIMIT }, (_, i) => findingId(i)).join(' · ')} · and ${grouped(findings - JOINED_LIMIT)} more`);
    const height = await page.locator('main').evaluate((main) => main.scrollHeight);
    assert.ok(height < 4_000, `the evidence screen is ${height} px tall`);
  });

  it('paints the archived file to its last line, drawn in small blocks', async () => {
    const { page } = app;
    const card = page.locator('main').getByRole('region', { name: 'QA reports' }).locator('li').filter({ hasText: 'RUN 3' });
    await card.getByText('The archived file').click();
    await card.getByRole('note').filter({ hasText: 'Nothing in the file is changed or left out.' }).waitFor();
    const box = card.locator('details > div');
    const drawn = await box.evaluate((el) => {
      const pre = el.querySelector('pre');
      const blocks = pre.children.length > 0 ? [...pre.children] : [pre];
      const tallest = Math.max(...blocks.map((block) => block.getBoundingClientRect().height));
      return { length: pre.textContent.length, blocks: blocks.length, tallest, preScrolls: getComputedStyle(pre).overflowY !== 'visible' };
    });
    assert.equal(drawn.length, text.length);
    // No one element is so tall that a web view leaves it unpainted, and the text is no scroller of its own.
    assert.ok(drawn.tallest < 10_000, `the tallest block is ${drawn.tallest} px`);
    assert.ok(drawn.blocks > 100, `${drawn.blocks} blocks`);
    assert.equal(drawn.preScrolls, false);
    const end = await scrollToLastLine(page, box, lastLine);
    assert.equal(end.shown, true, JSON.stringify(end));
    assert.equal(end.hitBlock, true);
    assert.deepEqual(app.errors, []);
  });
});

describe('typing while a long paste comes in', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('adds nothing typed before the paste is in, says so, and types again once it is', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/evidence/${RELEASE}` });
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1280, height: 800 });
      const { text } = largeQaReport();
      await page.locator('main').getByRole('button', { name: 'Import evidence' }).click();
      const dialog = page.getByRole('dialog', { name: 'Import evidence' });
      const area = dialog.getByLabel('or paste it');
      // The page's frames are held while the paste comes in, so the keys below
      // are pressed while the box is taking it however busy the machine is:
      // the paste goes in only after a drawn frame.
      await page.evaluate(() => {
        const queued = [];
        const draw = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => (window.__framesHeld ? queued.push(callback) : draw(callback));
        window.__framesHeld = true;
        window.__releaseFrames = () => {
          window.__framesHeld = false;
          for (const callback of queued.splice(0)) draw(callback);
        };
      });
      await pasteThroughClipboard(page, area, text);
      await page.waitForFunction(() => document.querySelector('dialog textarea')?.getAttribute('aria-busy') === 'true', null, { polling: 50 });
      const typed = 'xyz';
      await page.keyboard.type(typed);
      await page.evaluate(() => window.__releaseFrames());
      // In once the footer counts the pasted text as ready.
      await page.waitForFunction((least) => {
        const ready = [...document.querySelectorAll('dialog span')].map((el) => /^([\d,]+) characters ready$/.exec(el.textContent)).find(Boolean);
        return ready && Number(ready[1].replaceAll(',', '')) >= least;
      }, text.length);
      await dialog.getByText('3 keys typed while the paste came in were not added.', { exact: true }).waitFor();
      const box = await area.evaluate((el, t) => ({ same: el.value === t, length: el.value.length }), text);
      assert.deepEqual(box, { same: true, length: text.length });

      await page.keyboard.type('Q');
      await dialog.getByText(`${grouped(text.length + 1)} characters ready`).waitFor();
      assert.equal(await area.evaluate((el) => el.value.endsWith('Q')), true);
      assert.equal(await dialog.getByText(/typed while the paste came in/).count(), 0);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});

describe('the plain-text fallback', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  // How long it takes to draw is measured by make bench (scripts/bench/evidence_screen.sh).
  it('lays out a long run of ">" without ligatures', async () => {
    const app = await openApp(browser, 'demo', { hash: `#/evidence/dem00000-0000-4000-8000-0000000000b2` });
    try {
      const { page } = app;
      const run = '>'.repeat(20_000);
      const report = `# QA report\n\n## Run 1 — 2026-12-02 — **PASS**\n\nVerdict in one line: **clean**\n\n${run}\n`;
      await page.locator('main').getByRole('button', { name: 'Import evidence' }).click();
      await page.getByRole('dialog', { name: 'Import evidence' }).getByLabel('or paste it').fill(report);
      await page.getByRole('dialog', { name: 'Import evidence' }).getByRole('button', { name: 'Parse and preview' }).click();
      await page.getByRole('dialog', { name: 'Confirm before archiving' }).getByRole('button', { name: 'Archive' }).click();
      await toast(page, 'QA report run 1 archived');
      const card = page.locator('main').getByRole('region', { name: 'QA reports' }).locator('li').first();
      await card.locator('summary').click();
      const pre = card.locator('pre').first();
      await pre.waitFor();
      const opened = await pre.evaluate((el) => ({ ligatures: getComputedStyle(el).fontVariantLigatures, features: getComputedStyle(el).fontFeatureSettings }));
      assert.equal(opened.ligatures, 'none');
      assert.match(opened.features, /"liga" 0/);
      assert.match(opened.features, /"calt" 0/);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
