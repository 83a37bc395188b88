// A long QA report through the evidence screen, as a person reads it: the
// paste says at once that it is being taken, a copy of the archived file
// gives back its text, and the file is read in a box the keyboard reaches
// and in a wide reader.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, nextFrames, openApp, toast } from './support.mjs';
import { largeQaReport, pasteThroughClipboard } from './large-evidence.mjs';

const RELEASE = 'dem00000-0000-4000-8000-0000000000b3';
const grouped = (n) => n.toLocaleString('en');

// A report past the markdown bound whose notes hold lines far longer than a
// block of the plain-text view, so the view cuts them: one of words, one
// word of 9,000 characters (a digest, an inlined image), and last one of
// words after a label, on which a cut every 4,000 characters would fall
// inside a word and whose wrapping the room kept for an undrawn block
// underestimates.
function longReport() {
  const { text } = largeQaReport({ chars: 150_000 });
  const line = Array.from({ length: 900 }, (_, i) => String(i).padStart(9, '.')).join(' ');
  const words = `Coupons tested again: ${Array.from({ length: 900 }, (_, i) => `word${String(i).padStart(5, '0')}`).join(' ')}`;
  const word = '0123456789abcdef'.repeat(563);
  return {
    text: `${text}\nNotes from the sweep:\n\n${line}\n\n${word}\n\n${words}\n\nSigned off by QA.\n`,
    lastLine: 'Signed off by QA.',
    words,
    word,
  };
}

// Records, for the first frame after the next paste, what it shows: the
// dialog's working line and how much of the text the box holds.
function recordFirstFrameAfterPaste(page, busy) {
  return page.evaluate((busy) => {
    const record = { pastedAt: null, first: null, frames: 0 };
    window.__pasteRecord = record;
    document.addEventListener('paste', () => (record.pastedAt = record.frames), { capture: true, once: true });
    const tick = () => {
      record.frames += 1;
      if (record.pastedAt !== null && record.first === null) {
        const area = document.querySelector('dialog textarea');
        const shown = [...document.querySelectorAll('dialog [role="status"]')].some((el) => el.textContent === busy);
        record.first = { frame: record.frames, busy: shown, boxHolds: area.value.length };
        return;
      }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }, busy);
}

// Whether `line`, the text's last, is drawn inside the box `el`, within the window (run in the page).
function lineInView(el, line) {
  const pre = el.querySelector('pre');
  const last = pre.lastElementChild.firstChild;
  const at = last.data.lastIndexOf(line);
  if (at < 0) return false;
  const range = document.createRange();
  range.setStart(last, at);
  range.setEnd(last, at + line.length);
  const rect = range.getClientRects()[0];
  const view = el.getBoundingClientRect();
  return !!rect && rect.top >= Math.max(view.top, 0) && rect.bottom <= Math.min(view.bottom, innerHeight) + 1;
}

// The archived file's text and where a stretch of it is drawn, from the
// blocks' text nodes (run in the page): `rows` of a stretch are the tops of
// the rows it is drawn on, with the width it takes on each.
function drawnText(el) {
  const nodes = [...el.querySelector('pre').children].map((block) => block.firstChild);
  const text = nodes.map((node) => node.data).join('');
  const point = (offset, end) => {
    let at = 0;
    for (const node of nodes) {
      if (offset < at + node.data.length || (end && offset === at + node.data.length)) return [node, offset - at];
      at += node.data.length;
    }
    throw new Error(`no character at ${offset}`);
  };
  const rows = (from, to) => {
    const range = document.createRange();
    range.setStart(...point(from, false));
    range.setEnd(...point(to, true));
    const byTop = new Map();
    for (const rect of range.getClientRects()) {
      if (rect.width > 0) byTop.set(Math.round(rect.top), (byTop.get(Math.round(rect.top)) ?? 0) + rect.width);
    }
    return [...byTop.entries()].sort((a, b) => a[0] - b[0]).map(([top, width]) => ({ top, width: Math.round(width) }));
  };
  return { text, rows };
}

// The words of `line` that are drawn across more than one row (run in the page).
function wordsBrokenAcrossRows(el, line) {
  const { text, rows } = window.drawnText(el);
  const from = text.indexOf(line);
  return [...line.matchAll(/\S+/g)].filter((m) => rows(from + m.index, from + m.index + m[0].length).length > 1).map((m) => m[0]);
}

// The widths of the rows `word` is drawn on (run in the page).
function wordRowWidths(el, word) {
  const { text, rows } = window.drawnText(el);
  const from = text.indexOf(word);
  return rows(from, from + word.length).map((row) => row.width);
}

// From now on, `window.lastBlockDrawn` turns true once the last block of the
// file in `el` is drawn, that is, once the view has come near it and it holds
// its own height (run in the page).
function watchLastBlock(el) {
  window.lastBlockDrawn = false;
  el.querySelector('pre').lastElementChild.addEventListener('contentvisibilityautostatechange', (event) => {
    if (!event.skipped) window.lastBlockDrawn = true;
  });
}

describe('a long archived QA report, read and copied', () => {
  let browser;
  let app;
  const { text, lastLine, words, word } = longReport();
  const card = () => app.page.locator('main').getByRole('region', { name: 'QA reports' }).locator('li').filter({ hasText: 'RUN 3' });
  before(async () => {
    browser = await launchBrowser();
    app = await openApp(browser, 'demo', { hash: `#/evidence/${RELEASE}` });
    await app.page.setViewportSize({ width: 1280, height: 800 });
    for (const helper of [lineInView, drawnText, wordsBrokenAcrossRows, wordRowWidths, watchLastBlock]) {
      await app.page.evaluate(`window.${helper.name} = ${helper}`);
    }
  });
  after(async () => {
    await app?.close();
    await browser?.close();
  });

  it('says the paste is being taken in the first frame after it, before the box holds the text', async () => {
    const { page } = app;
    await page.locator('main').getByRole('button', { name: 'Import evidence' }).click();
    const dialog = page.getByRole('dialog', { name: 'Import evidence' });
    const area = dialog.getByLabel('or paste it');
    await area.waitFor();
    await recordFirstFrameAfterPaste(page, `Pasting ${grouped(text.length)} characters…`);
    await pasteThroughClipboard(page, area, text);
    await page.waitForFunction(() => window.__pasteRecord.first !== null);
    const { first } = await page.evaluate(() => window.__pasteRecord);
    assert.deepEqual({ busy: first.busy, boxHolds: first.boxHolds }, { busy: true, boxHolds: 0 });
    await dialog.getByText(`${grouped(text.length)} characters ready`).waitFor();
    assert.equal(await area.evaluate((el) => el.value), text);
    await dialog.getByText('Read as QA-REPORT.md from its structure.').waitFor();
    await dialog.getByRole('button', { name: 'Parse and preview' }).click();
    await page.getByRole('dialog', { name: 'Confirm before archiving' }).getByRole('button', { name: 'Archive' }).click();
    await toast(page, 'QA report run 3 archived');
    assert.deepEqual(app.errors, []);
  });

  it('goes to the last line on the first Ctrl+End, and draws no break inside a word where a long line is cut', async () => {
    const { page } = app;
    await card().getByText('The archived file').click();
    const pane = card().getByRole('region', { name: 'The archived file' });
    await pane.getByRole('note').filter({ hasText: 'Nothing in the file is changed or left out.' }).waitFor();
    await pane.focus();
    // The blocks near the end take their own height only once the view comes near them.
    await pane.evaluate((el) => window.watchLastBlock(el));
    await page.keyboard.press('Control+End');
    await page.waitForFunction(() => window.lastBlockDrawn);
    await nextFrames(page);
    assert.equal(await pane.evaluate((el, line) => window.lineInView(el, line), lastLine), true);
    await page.keyboard.press('Control+Home');
    await page.waitForFunction((el) => el.scrollTop === 0, await pane.elementHandle());

    assert.deepEqual(await pane.evaluate((el, line) => window.wordsBrokenAcrossRows(el, line), words), []);
    const widths = await pane.evaluate((el, w) => window.wordRowWidths(el, w), word);
    assert.ok(widths.length > 2, `the word takes ${widths.length} rows`);
    // Every row but the last is full: none ends short where a block ends.
    assert.deepEqual(widths.slice(0, -1).filter((width) => width < widths[0] - 1), [], `row widths ${widths.join(', ')}`);
    // Closed again: the next test opens the file afresh.
    await card().getByText('The archived file').click();
    await pane.waitFor({ state: 'detached' });
  });

  it('copies the archived file as its text, with no break inside a line cut across blocks', async () => {
    const { page } = app;
    await card().getByText('The archived file').click();
    await card().getByRole('note').filter({ hasText: 'Nothing in the file is changed or left out.' }).waitFor();
    const pane = card().getByRole('region', { name: 'The archived file' });
    await pane.evaluate((el) => {
      const range = document.createRange();
      range.selectNodeContents(el.querySelector('pre'));
      getSelection().removeAllRanges();
      getSelection().addRange(range);
    });
    await page.evaluate(() => navigator.clipboard.writeText(''));
    await page.keyboard.press('Control+C');
    await page.waitForFunction(() => navigator.clipboard.readText().then((t) => t !== ''));
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied.length, text.length);
    assert.ok(copied === text, 'the copy differs from the archived text');
    await page.evaluate(() => getSelection().removeAllRanges());
  });

  it('is reached by Tab in its lane, takes Home and End, and keeps the wheel to itself', async () => {
    const { page } = app;
    const pane = card().getByRole('region', { name: 'The archived file' });
    await card().getByRole('button', { name: 'Open in a wide reader' }).focus();
    await page.keyboard.press('Tab');
    assert.equal(await pane.evaluate((el) => document.activeElement === el), true);
    assert.equal(await pane.evaluate((el) => getComputedStyle(el).overscrollBehaviorY), 'contain');

    for (const [end, start] of [['End', 'Home'], ['Control+End', 'Control+Home']]) {
      await page.keyboard.press(end);
      await page.waitForFunction(([el, line]) => window.lineInView(el, line), [await pane.elementHandle(), lastLine]);
      await page.keyboard.press(start);
      await page.waitForFunction((el) => el.scrollTop === 0, await pane.elementHandle());
    }

    const mainTop = await page.locator('main').evaluate((el) => el.scrollTop);
    const box = await pane.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, 400);
    await page.waitForFunction((el) => el.scrollTop >= 400, await pane.elementHandle());
    await nextFrames(page);
    assert.equal(await page.locator('main').evaluate((el) => el.scrollTop), mainTop);
  });

  it('opens in a wide reader that has the keyboard at once and gives the file most of the window', async () => {
    const { page } = app;
    const lanePane = await card().getByRole('region', { name: 'The archived file' }).boundingBox();
    await card().getByRole('button', { name: 'Open in a wide reader' }).click();
    const reader = page.getByRole('dialog', { name: 'QA report run 3' });
    const pane = reader.getByRole('region', { name: 'QA report run 3, the archived file' });
    await pane.waitFor();
    await page.waitForFunction((el) => document.activeElement === el, await pane.elementHandle());
    const wide = await pane.boundingBox();
    assert.ok(wide.width > 3 * lanePane.width, `the reader is ${wide.width} px wide, the lane's box ${lanePane.width} px`);
    assert.ok(wide.height > 1.5 * lanePane.height, `the reader is ${wide.height} px tall, the lane's box ${lanePane.height} px`);
    // Its text stands clear of the focus frame drawn on its edge.
    const inset = await pane.evaluate((el) => {
      const box = el.getBoundingClientRect();
      const text = el.firstElementChild.getBoundingClientRect();
      return Math.min(text.left - box.left, text.top - box.top, box.right - text.right);
    });
    assert.ok(inset >= 8, `the text stands ${inset} px inside the frame`);

    await page.keyboard.press('Control+End');
    await page.waitForFunction(([el, line]) => window.lineInView(el, line), [await pane.elementHandle(), lastLine]);
    await page.keyboard.press('Control+Home');
    await page.waitForFunction((el) => el.scrollTop === 0, await pane.elementHandle());

    await page.keyboard.press('Escape');
    await reader.waitFor({ state: 'hidden' });
    assert.equal(await card().getByRole('button', { name: 'Open in a wide reader' }).evaluate((el) => document.activeElement === el), true);
    assert.deepEqual(app.errors, []);
    assert.deepEqual(await app.cspViolations(), []);
  });
});
