import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { buildFacts, launchBrowser, openApp } from './support.mjs';

describe('boot', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('a demo build boots without page errors or policy violations', async () => {
    const app = await openApp(browser, 'demo');
    try {
      assert.deepEqual(app.errors, []);
      assert.deepEqual(await app.cspViolations(), []);
      const text = await app.page.locator('body').innerText();
      assert.doesNotMatch(text, /Refused to start/);
    } finally {
      await app.close();
    }
  });

  it('a live build boots against its backend without page errors or policy violations', async () => {
    const app = await openApp(browser, 'live');
    try {
      assert.deepEqual(app.errors, []);
      assert.deepEqual(await app.cspViolations(), []);
      assert.doesNotMatch(await app.page.locator('body').innerText(), /Refused to start/);
    } finally {
      await app.close();
    }
  });

  it('a build pointed at a denied backend refuses to start and asks nothing of it', async () => {
    const app = await openApp(browser, 'refused');
    try {
      await app.page.getByText('Refused to start').waitFor();
      const heading = await app.page.getByRole('heading', { level: 1 }).innerText();
      assert.equal(heading, 'Refusing to connect to Tolvaran Systems');
      const page = new URL(app.page.url());
      const foreign = app.requests.filter((url) => new URL(url).origin !== page.origin);
      assert.deepEqual(foreign, []);
      assert.deepEqual(app.errors, []);
      assert.deepEqual(await app.cspViolations(), []);
    } finally {
      await app.close();
    }
  });

  it('a build with a privileged key refuses and never puts the key in the document', async () => {
    const { privilegedKey } = buildFacts();
    const app = await openApp(browser, 'privileged');
    try {
      await app.page.getByText('That is not an anon key').waitFor();
      const html = await app.page.evaluate(() => document.documentElement.outerHTML);
      for (const fragment of [privilegedKey, ...privilegedKey.split('.')]) {
        assert.ok(!html.includes(fragment), `the document carries part of the key: ${fragment.slice(0, 8)}…`);
      }
      assert.match(await app.page.locator('body').innerText(), /privileged_key/);
    } finally {
      await app.close();
    }
  });

  it('a start whose backend chunk is refused ends on the stop page with the reason', async () => {
    const app = await openApp(browser, 'demo', {
      // The demo store's chunk, which the start awaits before the first render.
      setup: (page) => page.route(/\/assets\/client-[^/]*\.js$/, (route) => route.abort()),
    });
    try {
      await app.page.getByText('Could not start').waitFor();
      assert.equal(await app.page.getByRole('heading', { level: 1 }).innerText(), 'Tolvaran Plim did not finish starting');
      const facts = await app.page.locator('dt').evaluateAll((labels) => labels.map((dt) => [dt.textContent, dt.nextElementSibling.textContent]));
      assert.deepEqual(facts[0], ['Step', 'loading the backend client']);
      assert.match(facts[1][1], /dynamically imported module/);
    } finally {
      await app.close();
    }
  });
});
