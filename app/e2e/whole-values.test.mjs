// The values a reader takes in at a glance — a date, a status phrase, a
// flag chip, a role, a finding's id, a slug — at the smallest window the
// shell allows and at a common laptop size: none breaks over lines, none is
// cut short, none is drawn over its neighbour, a label beside them keeps the
// room of its words, a separator never ends a line, and a header keeps one
// shape whatever name it carries.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { actAs, brokenRuns, launchBrowser, nextFrames, openApp, toast } from './support.mjs';
import { qaReport } from './large-evidence.mjs';

const WINDOWS = [
  { width: 1024, height: 640 },
  { width: 1280, height: 800 },
];
const demoId = (suffix) => `dem00000-0000-4000-8000-0000000000${suffix}`;
// The retainer client: a change order on the ledger, and two ledger rows past the three-day line.
const RETAINER_CLIENT = demoId('j1');
const REVIEW = demoId('b1');
// Nothing archived yet: the test imports two QA runs of its own.
const PLANNING = demoId('b2');
// Project names of different lengths, with the same chips and tiles.
const SHORT_NAME = demoId('b2');
const LONG_NAME = demoId('b3');
// A demo brief: its builder names the client and the project above the title.
const KETTLE_BRIEF = demoId('c2');

/** Waits until the screen has drawn: a heading in the main region, nothing spinning, the fonts in. */
async function drawn(page) {
  await page.waitForFunction(() => {
    const main = document.getElementById('main');
    return Boolean(main?.querySelector('h2, h3')) && !main.querySelector('.ui-spin');
  });
  await page.evaluate(() => document.fonts.ready);
}

/** Every block inside `el` at its narrowest: each breaks at every chance it has. */
async function atNarrowest(locator) {
  await locator.evaluate((el) => {
    for (const box of [el, ...el.querySelectorAll('*')]) box.style.width = 'min-content';
  });
}

async function archive(page, text, run) {
  await page.locator('main').getByRole('button', { name: 'Import evidence' }).click();
  const dialog = page.getByRole('dialog', { name: 'Import evidence' });
  await dialog.getByLabel('or paste it').fill(text);
  await dialog.getByRole('button', { name: 'Parse and preview' }).click();
  const confirm = page.getByRole('dialog', { name: 'Confirm before archiving' });
  await confirm.getByRole('button', { name: 'Archive' }).click();
  await toast(page, `QA report run ${run} archived`);
  await confirm.waitFor({ state: 'hidden' });
}

/** The texts of the elements matching `selector` inside `el` that the layout has spread over more than one line. */
function wrapped(el, selector) {
  return [...el.querySelectorAll(selector)]
    .filter((line) => {
      const range = document.createRange();
      range.selectNodeContents(line);
      return new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size > 1;
    })
    .map((line) => line.textContent);
}

/** The tops of the first rectangle of each run of `source` in the element's text, in order. */
function runTops(el, source) {
  const tops = [];
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const match of node.data.matchAll(new RegExp(source, 'gu'))) {
      const range = document.createRange();
      range.setStart(node, match.index);
      range.setEnd(node, match.index + match[0].length);
      tops.push(Math.round(range.getClientRects()[0].top));
    }
  }
  return tops;
}

/** Whether a "·" in the element ends a line: the next character drawn after it starts another. */
function separatorEndsLine(el) {
  const chars = [];
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (let i = 0; i < node.data.length; i += 1) {
      if (/\s/u.test(node.data[i])) continue;
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const rect = range.getClientRects()[0];
      if (rect) chars.push({ char: node.data[i], top: Math.round(rect.top) });
    }
  }
  return chars.some((c, i) => c.char === '·' && (i === chars.length - 1 || chars[i + 1].top !== c.top));
}

for (const size of WINDOWS) {
  describe(`whole values at ${size.width}x${size.height}, in the demo build`, () => {
    let browser;
    before(async () => {
      browser = await launchBrowser();
    });
    after(async () => {
      await browser?.close();
    });

    async function open(hash) {
      const app = await openApp(browser, 'demo', { hash });
      await app.page.setViewportSize(size);
      return app;
    }

    it('keeps each change order’s date, status phrase and quoted figure on one line', async () => {
      const app = await open(`#/clients/${RETAINER_CLIENT}`);
      try {
        const { page } = app;
        const orders = page.locator('#client-change-orders table');
        await orders.getByText('on the ledger', { exact: true }).waitFor();
        await drawn(page);
        // Each line of the Quoted and Status cells: a figure, a monthly change, the chip, a date, a phrase.
        const lines = 'td:nth-child(2) > span > span, td:nth-child(3) > span > span';
        const texts = await orders.evaluate((el, selector) => [...el.querySelectorAll(selector)].map((line) => line.textContent), lines);
        for (const want of [/^\d{1,2} \p{L}{3} \d{4}$/u, /^on the ledger$/u, /^\+₪[\d,]+\/mo$/u]) {
          assert.ok(texts.some((t) => want.test(t)), `${want} among ${texts.join(' | ')}`);
        }
        assert.deepEqual(await orders.evaluate(wrapped, lines), []);
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });

    it('keeps every panel title of a client’s page whole beside its actions', async () => {
      const app = await open(`#/clients/${RETAINER_CLIENT}`);
      try {
        const { page } = app;
        await page.locator('#client-files').waitFor();
        await drawn(page);
        const cut = await page.evaluate(() =>
          [...document.querySelectorAll('main section h2, main section h3, main section h4')]
            .filter((h) => h.classList.contains('truncate') && h.scrollWidth > h.clientWidth)
            .map((h) => h.textContent),
        );
        assert.deepEqual(cut, []);
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });

    it('draws no cell of the money table over the next, the flag chips included', async () => {
      const app = await open(`#/clients/${RETAINER_CLIENT}`);
      try {
        const { page } = app;
        const money = page.locator('#client-money table');
        await money.getByText('Work paused (+3d)').first().waitFor();
        await drawn(page);
        const found = await money.evaluate((table) => {
          const spills = [...table.querySelectorAll('th, td')]
            .filter((cell) => cell.scrollWidth > cell.clientWidth + 0.5)
            .map((cell) => cell.textContent.trim().slice(0, 40));
          const chips = [...table.querySelectorAll('td .rounded-pill')].filter((chip) => /\(\+\d+d\)/.test(chip.textContent));
          const over = chips
            .filter((chip) => chip.getBoundingClientRect().right > chip.closest('td').nextElementSibling.getBoundingClientRect().left + 0.5)
            .map((chip) => chip.textContent);
          return { chips: chips.length, spills, over };
        });
        assert.ok(found.chips >= 1, 'a flag chip is drawn');
        assert.deepEqual({ spills: found.spills, over: found.over }, { spills: [], over: [] });
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });

    // The same ledger where a studio meets it: on its client and on its build's Commercial tab.
    const LEDGERS = [
      { where: 'a client’s money panel', hash: `#/clients/${RETAINER_CLIENT}`, panel: '#client-money' },
      { where: 'the Commercial tab of a build in QA review', hash: `#/projects/${REVIEW}`, tab: 'Commercial', panel: '#project-money' },
    ];

    /**
     * What is wrong with the money table as drawn: labels cut, split inside a word or
     * ending a line with a separator, values spilling or drawn over their neighbour.
     */
    async function ledgerFaults(money) {
      const found = await money.evaluate((table) => {
        const labels = [...table.querySelectorAll('tbody td:first-child')];
        const cut = labels
          .filter((cell) => [cell, ...cell.querySelectorAll('*')].some((el) => el.scrollWidth > el.clientWidth + 0.5))
          .map((cell) => cell.innerText.replace(/\s+/gu, ' '));
        const spills = [...table.querySelectorAll('th, td')]
          .filter((cell) => cell.scrollWidth > cell.clientWidth + 0.5)
          .map((cell) => cell.textContent.trim().slice(0, 40));
        const chips = [...table.querySelectorAll('td .rounded-pill')].filter((chip) => /\(\+\d+d\)/.test(chip.textContent));
        const over = chips
          .filter((chip) => chip.getBoundingClientRect().right > chip.closest('td').nextElementSibling.getBoundingClientRect().left + 0.5)
          .map((chip) => chip.textContent);
        const box = table.parentElement;
        const scrolls = box.scrollWidth > box.clientWidth + 0.5;
        return { labels: labels.map((cell) => cell.textContent), chips: chips.length, cut, spills, over, scrolls };
      });
      // A word, or a part of one that ends where a hyphen lets it break; and a separator left at a line's end.
      const split = [];
      const separatorLast = [];
      for (const cell of await money.locator('tbody td:first-child').all()) {
        split.push(...(await cell.evaluate(brokenRuns, '[^\\s-]+-?')));
        if (await cell.evaluate(separatorEndsLine)) separatorLast.push(await cell.innerText());
      }
      return { ...found, split, separatorLast };
    }

    for (const ledger of LEDGERS) {
      it(`keeps room for every label in ${ledger.where}, beside whole dates, chips, references and verbs`, async () => {
        const app = await open(ledger.hash);
        try {
          const { page } = app;
          if (ledger.tab) await page.getByRole('tab', { name: ledger.tab }).click();
          const money = page.locator(`${ledger.panel} table`);
          await money.getByText('Work paused (+3d)').first().waitFor();
          await drawn(page);
          const drawnAs = await ledgerFaults(money);
          assert.ok(drawnAs.labels.some((label) => label.startsWith('Design approval')), drawnAs.labels.join(' | '));
          assert.ok(drawnAs.chips >= 1, 'a flag chip is drawn');
          const faults = ({ cut, split, separatorLast, spills, over }) => ({ cut, split, separatorLast, spills, over });
          const none = { cut: [], split: [], separatorLast: [], spills: [], over: [] };
          assert.deepEqual(faults(drawnAs), none);
          assert.equal(drawnAs.scrolls, false, 'the table fits its box');

          // A panel narrower than its columns' rooms together (a wider chip, a longer amount) scrolls the table instead.
          await page.locator(ledger.panel).evaluate((panel) => (panel.style.width = '36rem'));
          await nextFrames(page);
          const narrow = await ledgerFaults(money);
          assert.deepEqual(faults(narrow), none, 'in a narrower panel');
          assert.equal(narrow.scrolls, true, 'in a narrower panel, the table scrolls');
          assert.deepEqual(app.errors, []);
        } finally {
          await app.close();
        }
      });
    }

    it('shows the name and role in the bar whole or leaves them to the avatar’s tooltip, beside every title', async () => {
      const app = await open('#/home');
      try {
        const { page } = app;
        await actAs(page, 'cm');
        const screens = [
          ['#/home', 'Home'],
          [`#/projects/${REVIEW}`, 'Project'],
          [`#/projects/${REVIEW}/brief`, 'Brief builder'],
          ['#/reference', 'Pricing & Stack'],
          ['#/brain', 'Knowledge base'],
        ];
        const findings = [];
        for (const [hash, title] of screens) {
          await page.evaluate((h) => (window.location.hash = h), hash);
          await page.waitForFunction((h) => window.location.hash === h, hash);
          // The screen before stays drawn a moment after the address changes.
          await page.locator('header[data-drag-region]').getByRole('heading', { level: 1, name: title, exact: true }).waitFor();
          await drawn(page);
          const bar = await page.locator('header[data-drag-region]').evaluate((header) => {
            const label = [...header.querySelectorAll('span')].find((el) => el.textContent === 'Client Manager');
            const box = label.getBoundingClientRect();
            return {
              title: header.querySelector('h1').textContent,
              shown: box.width > 1,
              cut: label.scrollWidth > label.clientWidth + 0.5,
              spills: header.scrollWidth > header.clientWidth,
            };
          });
          if (bar.shown && bar.cut) findings.push(`${bar.title}: the role is cut`);
          if (bar.spills) findings.push(`${bar.title}: the bar spills`);
          if (size.width >= 1280 && !bar.shown) findings.push(`${bar.title}: no role on the line`);
        }
        assert.deepEqual(findings, []);
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });

    it('lists a QA run’s dropped ids whole, never squeezed beside their badge', async () => {
      const app = await open(`#/evidence/${PLANNING}`);
      try {
        const { page } = app;
        await page.locator('main').getByText('Nothing archived for this project').waitFor();
        const id = (i) => `QA-${String(i).padStart(5, '0')}`;
        const open = Array.from({ length: 20 }, (_, i) => `| ${id(i + 1)} | ADVISORY | Checkout step ${i} | open |`);
        await archive(page, qaReport(1, 'FAIL', open), 1);
        await archive(page, qaReport(2, 'PASS', ['| PERF-1 | ADVISORY | Slow first paint | open |']), 2);
        const badge = page.locator('main').getByRole('region', { name: 'QA reports' }).getByText('No longer listed 20', { exact: true });
        await badge.waitFor();
        await drawn(page);
        // The badge's item ends with the ids.
        const ids = badge.locator('xpath=..').locator(':scope > span:last-child');
        assert.match(await ids.textContent(), /^QA-00001 · QA-00002 · .* · QA-00012 · and 8 more$/u);
        const [first, second] = await ids.evaluate(runTops, 'QA-\\d+');
        assert.equal(second, first, 'the first line holds two ids or more');
        assert.deepEqual(await ids.evaluate(brokenRuns, 'QA-\\d+'), []);
        await atNarrowest(ids);
        assert.deepEqual(await ids.evaluate(brokenRuns, 'QA-\\d+'), [], 'at its narrowest');
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });

    it('keeps the evidence header one shape for a short and a long project name', async () => {
      const app = await open(`#/evidence/${SHORT_NAME}`);
      try {
        const { page } = app;
        const shape = async (projectId) => {
          await page.getByLabel('Project').selectOption(projectId);
          await page.waitForFunction((p) => window.location.hash === `#/evidence/${p}`, projectId);
          await page.locator(`main header a[href="#/projects/${projectId}"]`).waitFor();
          await drawn(page);
          return page.locator('main header').first().evaluate((header) => ({
            name: header.querySelector('p').textContent,
            height: Math.round(header.firstElementChild.getBoundingClientRect().height),
          }));
        };
        const short = await shape(SHORT_NAME);
        const long = await shape(LONG_NAME);
        assert.ok(long.name.length > short.name.length + 6, `${short.name} / ${long.name}`);
        assert.equal(long.height, short.height, `${short.name}: ${short.height} px, ${long.name}: ${long.height} px`);
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });

    it('starts a line with the evidence eyebrow’s separator, never ends one, for a long client and project name', async () => {
      const app = await open('#/pipeline');
      try {
        const { page } = app;
        await page.getByRole('button', { name: 'New project' }).click();
        const dialog = page.getByRole('dialog', { name: 'New project' });
        await dialog.getByRole('textbox', { name: 'Client' }).fill('Northern Harbour Bakery and Café Cooperative');
        const project = 'Seasonal menus, table bookings, gift cards and the loyalty programme website';
        await dialog.getByRole('textbox', { name: 'Project' }).fill(project);
        await dialog.getByRole('button', { name: 'Create project' }).click();
        await page.waitForFunction(() => /^#\/projects\/[0-9a-f-]{36}$/.test(window.location.hash));
        const projectId = await page.evaluate(() => window.location.hash.split('/')[2]);
        await page.evaluate((id) => (window.location.hash = `#/evidence/${id}`), projectId);
        await page.locator(`main header a[href="#/projects/${projectId}"]`).waitFor();
        await drawn(page);
        const eyebrow = page.locator('main header p').first();
        assert.match(await eyebrow.textContent(), /^Northern Harbour Bakery and Café Cooperative\s*·\s*Seasonal menus, /u);
        const [first, last] = await eyebrow.evaluate(runTops, 'Northern|website');
        assert.ok(last > first, 'the names take more than a line');
        assert.equal(await eyebrow.evaluate(separatorEndsLine), false, 'as drawn');
        await atNarrowest(eyebrow);
        assert.equal(await eyebrow.evaluate(separatorEndsLine), false, 'at its narrowest');
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });

    it('starts a line with a record eyebrow’s separators, never ends one, in the brief builder', async () => {
      const app = await open(`#/briefs/${KETTLE_BRIEF}`);
      try {
        const { page } = app;
        const eyebrow = page.locator('main header p').first();
        await eyebrow.getByRole('link', { name: 'Briefs' }).waitFor();
        await drawn(page);
        assert.match(await eyebrow.textContent(), /^Briefs·.+·.+$/u);
        assert.equal(await eyebrow.evaluate(separatorEndsLine), false, 'as drawn');
        await atNarrowest(eyebrow);
        const [first, last] = await eyebrow.evaluate(runTops, 'Briefs|\\S+$');
        assert.ok(last > first, 'the trail takes more than a line');
        assert.equal(await eyebrow.evaluate(separatorEndsLine), false, 'at its narrowest');
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });

    it('never leaves the knowledge base rail’s separator at the end of a line', async () => {
      const app = await open('#/brain');
      try {
        const { page } = app;
        const rail = page.getByRole('navigation', { name: 'Knowledge base' });
        await rail.getByRole('button', { name: 'Kickoff checklist' }).waitFor();
        await drawn(page);
        const counts = rail.locator('p').first();
        assert.match(await counts.textContent(), /^\d+ documents\s*·\s*\d+ categories$/u);
        assert.equal(await counts.evaluate(separatorEndsLine), false, 'as drawn');
        await atNarrowest(counts);
        const [documents, categories] = await counts.evaluate(runTops, '\\d+ \\p{L}+');
        assert.ok(categories > documents, 'at its narrowest, each count on a line of its own');
        assert.equal(await counts.evaluate(separatorEndsLine), false, 'at its narrowest');
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });

    it('shows a new document’s slug whole, for a title of words and for one long word', async () => {
      const app = await open('#/brain');
      try {
        const { page } = app;
        const rail = page.getByRole('navigation', { name: 'Knowledge base' });
        await rail.getByRole('button', { name: /^New document in / }).first().click();
        const dialog = page.getByRole('dialog', { name: 'New document' });
        const cases = [
          ['What the website base includes, and what a retainer adds on top of it', 'what-the-website-base-includes-and-what-a-retainer-adds-on-top-o'],
          ['m'.repeat(70), 'm'.repeat(64)],
        ];
        for (const [title, slug] of cases) {
          await dialog.getByLabel('Title').fill(title);
          const hint = dialog.getByText(`Slug: ${slug}`, { exact: true });
          await hint.waitFor();
          const box = await hint.evaluate((el) => {
            const range = document.createRange();
            range.selectNodeContents(el);
            const text = range.getBoundingClientRect();
            const own = el.getBoundingClientRect();
            return { inside: text.left >= own.left - 0.5 && text.right <= own.right + 0.5, spills: el.scrollWidth > el.clientWidth };
          });
          assert.deepEqual(box, { inside: true, spills: false }, title.slice(0, 20));
        }
        assert.deepEqual(app.errors, []);
      } finally {
        await app.close();
      }
    });
  });
}
