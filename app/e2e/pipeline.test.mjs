import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { actAs, launchBrowser, nextFrames, openApp, toast } from './support.mjs';

// Every journey runs on a frozen clock, so days in stage and the greeting are facts.
const NOW = new Date('2026-09-01T10:00:00Z');
const freeze = (page) => page.clock.setFixedTime(NOW);

async function waitForHash(page, test) {
  await page.waitForFunction((source) => new RegExp(source).test(window.location.hash), test.source);
}

const main = (page) => page.locator('main');

async function openProject(page, name) {
  await main(page).getByRole('link', { name, exact: true }).click();
  await page.getByRole('heading', { level: 2, name }).waitFor();
}

async function tile(page, label) {
  return main(page).locator('header').getByText(label, { exact: true }).first().locator('..').innerText();
}

async function historyRows(page) {
  await page.getByRole('button', { name: 'History' }).click();
  const drawer = page.getByRole('dialog', { name: 'Transition history' });
  await drawer.locator('ol li').first().waitFor();
  const rows = await drawer.locator('ol li').allInnerTexts();
  await drawer.getByRole('button', { name: 'Close' }).click();
  await drawer.waitFor({ state: 'hidden' });
  return rows;
}

describe('the pipeline in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('shows the board, and a developer the New project button disabled with who holds it', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline', setup: freeze });
    try {
      const { page } = app;
      await page.getByText('The pipeline · Tuesday 1 September').waitFor();
      assert.equal(await main(page).getByRole('heading', { level: 2 }).first().innerText(), 'Good morning, Maya.');
      await main(page).getByRole('link', { name: 'Kettle & Crumb website' }).waitFor();
      const lanes = await main(page).getByRole('region', { name: /^Build stage \d — / }).all();
      assert.equal(lanes.length, 7);
      assert.match(await tile(page, 'Active'), /^ACTIVE\n3\nProjects on the board$/);
      assert.match(await tile(page, 'In build'), /\n2\n/);
      await main(page).getByText('Nothing in Brief.').waitFor();

      await actAs(page, 'dev');
      const button = page.getByRole('button', { name: 'New project' });
      assert.equal(await button.isDisabled(), true);
      await button.locator('..').focus();
      assert.equal(await page.getByRole('tooltip').innerText(), 'Owner or Client Manager creates a project.');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('shows the wait tiles as the dash from the first frame of a start until every history has answered', async () => {
    const app = await openApp(browser, 'demo', {
      waitFor: null,
      setup: async (page) => {
        await freeze(page);
        // Every drawn state of the two tiles, from before the page's first script.
        await page.addInitScript(() => {
          window.__waitTiles = [];
          const note = () => {
            const labels = [...document.querySelectorAll('main *')].filter(
              (el) => el.childElementCount === 0 && (el.textContent === 'No movement' || el.textContent === 'Longest wait'),
            );
            if (labels.length === 0) return;
            const drawn = labels.map((label) => label.parentElement.textContent).join(' | ');
            if (window.__waitTiles.at(-1) !== drawn) window.__waitTiles.push(drawn);
          };
          new MutationObserver(note).observe(document, { childList: true, subtree: true, characterData: true });
        });
      },
    });
    try {
      const { page } = app;
      await page.waitForFunction(() => /\dd/.test(window.__waitTiles.at(-1) ?? ''));
      await nextFrames(page);
      const drawn = await page.evaluate(() => window.__waitTiles);
      const known = drawn.at(-1);
      assert.match(known, /^No movement\d+.+ \| Longest wait\d+d.+$/);
      // A figure is either not yet known or the answer: never a zero or a wait that the histories then change.
      for (const state of drawn) assert.ok(state === 'No movement— | Longest wait—' || state === known, `drawn before the histories answered: ${state}`);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('creates a project that lands on its own page with one receipt, Back does not reopen the dialog, and the owner deletes it', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline', setup: freeze });
    try {
      const { page } = app;
      await page.getByRole('button', { name: 'New project' }).click();
      const dialog = page.getByRole('dialog', { name: 'New project' });
      await dialog.getByText('It starts at stage 1 — Brief. Nothing else about it is assumed.').waitFor();
      await dialog.getByRole('textbox', { name: 'Client' }).fill('Blue Lake Outfitters');
      await dialog.getByText('What this build is, in a few words.').waitFor();
      await dialog.getByLabel('Project').fill('Blue Lake — Shop');
      await dialog.getByText('Slug: blue-lake-shop').waitFor();
      await dialog.getByRole('button', { name: 'Create project' }).click();
      await toast(page, 'Blue Lake — Shop created at stage 1');
      await toast(page, 'Stage 1 belongs to the Client Manager — the brief is what opens stage 2.');
      await waitForHash(page, /^#\/projects\/[0-9a-f-]{36}$/);
      await page.getByRole('heading', { level: 2, name: 'Blue Lake — Shop' }).waitFor();

      const rows = await historyRows(page);
      assert.equal(rows.length, 1);
      assert.match(rows[0], /^Created\n?.*1 · Brief/s);

      await page.goBack();
      await waitForHash(page, /^#\/pipeline$/);
      await main(page).getByRole('link', { name: 'Blue Lake — Shop' }).waitFor();
      assert.equal(await page.getByRole('dialog', { name: 'New project' }).count(), 0);

      // The owner deletes it again: the board first, then the tombstone's toast.
      await openProject(page, 'Blue Lake — Shop');
      await page.getByRole('button', { name: 'Delete this project…' }).click();
      const confirm = page.getByRole('dialog', { name: 'Delete this project' });
      await confirm.getByText('stage transition', { exact: true }).waitFor();
      assert.match(await confirm.locator('li', { hasText: 'stage transition' }).innerText(), /^1\s+stage transition$/);
      await confirm.getByLabel(/Type the project slug to confirm/).fill('blue-lake-shop');
      await confirm.getByRole('button', { name: 'Delete blue-lake-shop' }).click();
      await waitForHash(page, /^#\/pipeline$/);
      await toast(page, 'Deleted blue-lake-shop');
      await toast(page, 'The project and everything under it is gone. A tombstone records who deleted it, when, and how much went.');
      await main(page).getByRole('link', { name: 'Kettle & Crumb website' }).waitFor();
      assert.equal(await main(page).getByRole('link', { name: 'Blue Lake — Shop' }).count(), 0);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('starts a right-to-left project title at the page margin, like every title', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline', setup: freeze });
    try {
      const { page } = app;
      // Long enough to wrap, so a line that ends short shows which side it is held to.
      const name = 'מסעדת הזית הירוק '.repeat(7).slice(0, 119);
      await page.getByRole('button', { name: 'New project' }).click();
      const dialog = page.getByRole('dialog', { name: 'New project' });
      await dialog.getByRole('textbox', { name: 'Client' }).fill('Green Olive');
      await dialog.getByRole('textbox', { name: 'Project' }).fill(name);
      await dialog.getByRole('button', { name: 'Create project' }).click();
      await waitForHash(page, /^#\/projects\/[0-9a-f-]{36}$/);
      // The hash moves before the board and its dialog unmount: wait for this project's own title.
      await dialog.waitFor({ state: 'detached' });
      const title = main(page).getByRole('heading', { level: 2, name: name.trim() });
      await title.waitFor();
      const lines = await title.evaluate((heading) => {
        const main = document.getElementById('main');
        const margin = main.getBoundingClientRect().left + parseFloat(getComputedStyle(main).paddingLeft);
        const range = document.createRange();
        range.selectNodeContents(heading);
        return { margin: Math.round(margin), starts: [...new Set([...range.getClientRects()].map((r) => Math.round(r.left)))] };
      });
      assert.deepEqual(lines.starts, [lines.margin], `line starts ${lines.starts} against the margin ${lines.margin}`);
      assert.equal(await title.locator('[dir="auto"]').innerText(), name.trim());
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('refuses the review project into 6 with the reason, the remedy and the demo footnote, and the refusal stands', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline', setup: freeze });
    try {
      const { page } = app;
      await openProject(page, 'Olive Row Bistro website');
      const before = await historyRows(page);
      await page.getByRole('button', { name: 'Advance to 6 — Release' }).click();
      const dialog = page.getByRole('dialog', { name: 'Advance to 6' });
      await dialog.getByText('The stage 6 gate').waitFor();
      await dialog.getByRole('button', { name: 'Advance to 6' }).click();
      await dialog.getByText('Stage 6 refused').waitFor();
      await dialog.getByText('GATE_QA_BLOCKED', { exact: true }).waitFor();
      await dialog.getByText(/^QA run \d+ still has 2 open blocker\(s\) — zero blockers is the Stage 5 gate\.$/).waitFor();
      await dialog.getByText(/^This board was looking at: brief 1\.0 PASS · internal test run \d+ \w+ · QA run \d+ BLOCKED, 2 open$/).waitFor();
      await dialog.getByRole('link', { name: 'Fix the blockers, re-run tr-qa, import the new run' }).waitFor();
      await dialog.getByText('Refused by the gate running in this app against the same rules — no backend is configured.').waitFor();
      await dialog.getByText('Nothing moved. Fix what the refusal names, then ask again.').waitFor();
      await dialog.getByRole('button', { name: 'Close', exact: true }).last().click();
      await dialog.waitFor({ state: 'detached' });

      const advance = page.locator('#project-advance');
      await advance.getByText('Stage 6 refused').waitFor();
      assert.deepEqual(await historyRows(page), before);
      assert.match(await tile(page, 'Build stage'), /5 · QA review/);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('follows the missing-agreement remedy to the Contract tab, from the screen and from the move dialog', async () => {
    const planning = 'dem00000-0000-4000-8000-0000000000b2';
    const app = await openApp(browser, 'demo', { hash: `#/projects/${planning}`, setup: freeze });
    try {
      const { page } = app;
      const remedy = 'Send the agreement for signature, or record a paper attestation';
      const selectedTab = () => page.getByRole('tab', { selected: true }).textContent();
      const agreementInView = () =>
        page.evaluate(() => {
          const section = document.getElementById('project-agreement')?.getBoundingClientRect();
          const region = document.querySelector('main').getBoundingClientRect();
          return !!section && section.height > 0 && section.top < region.bottom && section.bottom > region.top;
        });

      await main(page).locator('#project-advance').getByRole('link', { name: remedy }).click();
      await page.waitForFunction(() => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent === 'Contract');
      await main(page).getByText('Client agreement').first().waitFor();
      assert.ok(await agreementInView());
      // The landing spends the parameter, so the same remedy works a second time.
      await waitForHash(page, new RegExp(`^#/projects/${planning}$`));

      await page.getByRole('tab', { name: 'Overview' }).click();
      await page.getByRole('button', { name: /^Advance to 3/ }).click();
      const dialog = page.getByRole('dialog', { name: 'Advance to 3' });
      await dialog.getByRole('link', { name: remedy }).click();
      await dialog.waitFor({ state: 'hidden' });
      await page.waitForFunction(() => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent === 'Contract');
      assert.equal(await selectedTab(), 'Contract');
      assert.ok(await agreementInView());
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('lets QA bounce the review project back to 4 with its reason', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline', setup: freeze });
    try {
      const { page } = app;
      await openProject(page, 'Olive Row Bistro website');
      await actAs(page, 'qa');
      await page.getByRole('button', { name: 'Send back to 4 — Developer testing' }).click();
      const dialog = page.getByRole('dialog', { name: 'Send back to 4' });
      await dialog.getByText('Olive Row Bistro website goes back to 4 · Developer testing. The reason travels with it.').waitFor();
      await dialog.getByLabel(/Reason/).fill('The reservation form 500s on submit in the Hebrew locale.');
      await dialog.getByRole('button', { name: 'Send back to 4' }).click();
      await toast(page, 'Bounced to 4 · Developer testing');
      await toast(page, 'The reason is on the transition, in the history.');
      await page.waitForFunction(() => document.querySelector('main header')?.textContent?.includes('4 · Developer testing'));
      const rows = await historyRows(page);
      assert.match(rows[0], /5 · QA review.*4 · Developer testing.*bounce/is);
      assert.match(rows[0], /The reservation form 500s on submit in the Hebrew locale\./);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('keeps the launch go from the Client Manager, then the owner records it and advances to 7', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline', setup: freeze });
    try {
      const { page } = app;
      await openProject(page, 'Saffron Street ordering');
      await actAs(page, 'cm');
      const launch = page.locator('#attestation-launch');
      const record = launch.getByRole('button', { name: 'Record' });
      assert.equal(await record.isDisabled(), true);
      await record.locator('..').focus();
      assert.equal(await page.getByRole('tooltip').innerText(), 'Owner or Release Manager records this.');
      for (const id of ['plan', 'permission-asks', 'v1']) {
        assert.match(await page.locator(`#attestation-${id}`).innerText(), /recorded \d+ \w+ 2026/);
      }

      await actAs(page, 'owner');
      await record.click();
      const dialog = page.getByRole('dialog', { name: 'Launch go recorded' });
      await dialog.getByText('Recording it as Maya Orr (Owner).').waitFor();
      await dialog.getByRole('button', { name: 'Record it' }).click();
      await toast(page, 'Launch go recorded');
      await launch.getByText('recorded 1 Sept 2026').or(launch.getByText('recorded 1 Sep 2026')).waitFor();

      await page.getByRole('button', { name: 'Advance to 7 — Retrospective' }).click();
      await page.getByRole('dialog', { name: 'Advance to 7' }).getByRole('button', { name: 'Advance to 7' }).click();
      await toast(page, 'Advanced to 7 · Retrospective');
      await page.waitForFunction(() => document.querySelector('main header')?.textContent?.includes('7 · Retrospective'));
      await page.locator('#project-advance').getByText(/^Stage 7 is the end of the pipeline\./).waitFor();
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('links a new build to a new client row from the header as the Client Manager, and unlinks it, staying on the page', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/clients', setup: freeze });
    try {
      const { page } = app;
      await actAs(page, 'cm');
      await main(page).getByRole('button', { name: 'New client' }).first().click();
      const form = page.getByRole('dialog', { name: 'New client' });
      await form.getByLabel(/Business name/).fill('Harbor Lane Bakery');
      await form.getByRole('button', { name: 'Add client' }).click();
      await main(page).getByRole('heading', { level: 2, name: 'Harbor Lane Bakery' }).waitFor();

      await page.evaluate(() => (window.location.hash = '#/pipeline'));
      await page.getByRole('button', { name: 'New project' }).click();
      const dialog = page.getByRole('dialog', { name: 'New project' });
      await dialog.getByRole('textbox', { name: 'Client' }).fill('Harbor Lane');
      await dialog.getByRole('textbox', { name: 'Project' }).fill('Harbor Lane ordering site');
      await dialog.getByRole('button', { name: 'Create project' }).click();
      await waitForHash(page, /^#\/projects\/[0-9a-f-]{36}$/);
      await main(page).getByRole('heading', { level: 2, name: 'Harbor Lane ordering site' }).waitFor();

      // The header's client once the picker is free again (a pick holds it until the write's re-read has
      // ended), or the read gate's failure.
      const headerClient = () =>
        page.waitForFunction(() => {
          if (document.body.innerText.includes('That could not be read')) return 'failed';
          const picker = document.querySelector('main header select');
          if (!picker || picker.disabled) return null;
          const eyebrow = document.querySelector('main header p');
          const link = [...eyebrow.querySelectorAll('a')].find((a) => a.getAttribute('href')?.startsWith('#/clients/'));
          return link ? `link ${link.textContent}` : `text ${eyebrow.lastElementChild.lastElementChild.textContent}`;
        }).then((handle) => handle.jsonValue());
      const picker = main(page).locator('header select');
      assert.equal(await headerClient(), 'text Harbor Lane');
      await picker.selectOption({ label: 'Harbor Lane Bakery' });
      assert.equal(await headerClient(), 'link Harbor Lane Bakery');
      await picker.selectOption({ label: 'No client row — use the typed name' });
      assert.equal(await headerClient(), 'text Harbor Lane');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('holds Record it still while a refused plan link is typed right, then records the plan', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline', setup: freeze });
    try {
      const { page } = app;
      await openProject(page, 'Kettle & Crumb website');
      const plan = page.locator('#attestation-plan');
      await plan.getByRole('button', { name: 'Record' }).click();
      const dialog = page.getByRole('dialog', { name: 'Plan approved' });
      const field = dialog.getByLabel(/Plan link/);
      const recordIt = dialog.getByRole('button', { name: 'Record it' });
      await field.fill('plans.example/kettle');
      await field.blur();
      const refusal = dialog.getByText('A plan link is a web address that starts with http:// or https://, names a host and holds no spaces.');
      await refusal.waitFor();
      // Measured once the dialog has finished coming in.
      await dialog.evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((animation) => animation.finished)));
      const before = await recordIt.boundingBox();

      await field.focus();
      await field.fill('https://plans.example/kettle');
      await refusal.waitFor({ state: 'detached' });
      await nextFrames(page);
      const after = await recordIt.boundingBox();
      // Within a pixel: the room kept is the line's height as laid out, to a fraction of a pixel.
      assert.ok(Math.abs(after.x - before.x) < 1 && Math.abs(after.y - before.y) < 1, `Record it moved from ${JSON.stringify(before)} to ${JSON.stringify(after)}`);

      await recordIt.click();
      await toast(page, 'Plan approved recorded');
      await plan.getByText('https://plans.example/kettle').waitFor();
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  /** Opens Kettle & Crumb's plan approval dialog, once it has finished coming in. */
  async function planDialog(page) {
    await openProject(page, 'Kettle & Crumb website');
    await page.locator('#attestation-plan').getByRole('button', { name: 'Record' }).click();
    const dialog = page.getByRole('dialog', { name: 'Plan approved' });
    await dialog.waitFor();
    await dialog.evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((animation) => animation.finished)));
    return {
      dialog,
      field: dialog.getByLabel(/Plan link/),
      recordIt: dialog.getByRole('button', { name: 'Record it' }),
      refusal: dialog.getByText('A plan link is a web address that starts with http:// or https://, names a host and holds no spaces.'),
    };
  }

  it('holds Record it still when Record it refuses a plan link and when the refusal clears', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline', setup: freeze });
    try {
      const { page } = app;
      const { field, recordIt, refusal } = await planDialog(page);
      await field.fill('notalink');
      await nextFrames(page);
      const boxes = { typed: await recordIt.boundingBox() };
      await recordIt.click();
      await refusal.waitFor();
      await nextFrames(page);
      boxes.refused = await recordIt.boundingBox();
      await field.fill('https://plans.example/kettle');
      await refusal.waitFor({ state: 'detached' });
      await nextFrames(page);
      boxes.cleared = await recordIt.boundingBox();
      // Within a pixel: the room kept is a line's height as laid out, to a fraction of a pixel.
      for (const step of ['refused', 'cleared']) {
        const moved = Math.abs(boxes[step].x - boxes.typed.x) >= 1 || Math.abs(boxes[step].y - boxes.typed.y) >= 1;
        assert.ok(!moved, `Record it moved from ${JSON.stringify(boxes.typed)} to ${JSON.stringify(boxes[step])} once ${step}`);
      }
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('asks with Enter in the plan link what Record it asks: a refusal for a wrong link, the record for a right one', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline', setup: freeze });
    try {
      const { page } = app;
      const { dialog, field, refusal } = await planDialog(page);
      await field.fill('notalink');
      await field.press('Enter');
      await refusal.waitFor();
      assert.equal(await dialog.isVisible(), true, 'a refused link keeps the dialog open');
      assert.equal(await field.evaluate((el) => el === document.activeElement), true, 'the field keeps the focus');

      await field.fill('https://plans.example/kettle');
      await field.press('Enter');
      await toast(page, 'Plan approved recorded');
      await page.locator('#attestation-plan').getByText('https://plans.example/kettle').waitFor();
      await dialog.waitFor({ state: 'hidden' });
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});

describe('the pipeline in a live build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('prints the backend gate refusal with the live footnote, its short sentence made specific', async () => {
    const app = await openApp(browser, 'live', { hash: '#/pipeline', setup: freeze });
    try {
      const { page } = app;
      await page.getByLabel('Email').fill('owner@studio.test');
      await page.getByLabel('Password').fill('owner-password');
      await page.getByRole('button', { name: 'Sign in' }).click();
      await openProject(page, 'Harbour kiosk');
      await page.getByRole('button', { name: 'Advance to 6 — Release' }).click();
      const dialog = page.getByRole('dialog', { name: 'Advance to 6' });
      await dialog.getByRole('button', { name: 'Advance to 6' }).click();
      await dialog.getByText('Stage 6 refused').waitFor();
      await dialog.getByText('QA run 3 still has 2 open blocker(s) — zero blockers is the Stage 5 gate.').waitFor();
      await dialog.getByText('This board was looking at: QA run 3 BLOCKED, 2 open').waitFor();
      await dialog.getByText('The gate refused. The UI predicts; the database decides.').waitFor();
      assert.equal(await dialog.getByText(/no backend is configured/).count(), 0);
    } finally {
      await app.close();
    }
  });
});
