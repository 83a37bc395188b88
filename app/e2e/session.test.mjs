import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { actAs, launchBrowser, openApp, toast } from './support.mjs';

// The demo store's seeded accounts.
const OWNER = 'maya@tolvaran.example';
const CM = 'eli@tolvaran.example';
const PARTNER = 'ronen@referrals.example';
const PLAIN_REFUSAL = 'That email and password do not match an account.';

const DELIVERY_ROWS = ['Home', 'Pipeline', 'Briefs', 'Evidence', 'Playbook', 'How to use', 'Settings'];
const CM_ROWS = ['Home', 'Pipeline', 'Briefs', 'Evidence', 'Clients', 'Economics', 'Costs', 'Insights', 'Contracts', 'Playbook', 'How to use', 'Knowledge base', 'Pricing & Stack', 'Audit', 'Settings'];

async function railRows(page) {
  const rail = page.getByRole('navigation', { name: 'Main' });
  await rail.getByRole('link').first().waitFor();
  // The row's name only: the Home row also carries the hub's count.
  return (await rail.getByRole('link').allInnerTexts()).map((text) => text.split('\n')[0]);
}

async function waitForHash(page, hash) {
  await page.waitForFunction((want) => window.location.hash.split('?')[0] === want, hash);
}

async function signOut(page) {
  await page.getByRole('button', { name: 'Sign out' }).click();
  await page.getByRole('button', { name: 'Sign in' }).waitFor();
}

async function signIn(page, email, password) {
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in' }).click();
}

async function recoverTo(page, { email, secret, password }) {
  await page.getByRole('button', { name: 'Forgot password?' }).click();
  await page.getByText('Reset password · Step 1 of 3').waitFor();
  await page.getByLabel('Email').fill(email);
  await page.getByRole('button', { name: 'Send recovery message' }).click();
  await page.getByText('Reset password · Step 2 of 3').waitFor();
  await page.getByText('Demo — no mail was sent').waitFor();
  const box = await page.getByText(/Nothing left this machine\. The code is/).innerText();
  const code = /The code is\s*(\d{6})/.exec(box)?.[1];
  const link = await page.locator('p.break-all').innerText();
  await page.getByLabel('Reset link or code').fill(secret({ code, link }));
  await page.getByRole('button', { name: 'Verify' }).click();
  await page.getByText('Reset password · Step 3 of 3').waitFor();
  await page.getByLabel('New password', { exact: true }).fill(password);
  await page.getByLabel('Confirm new password').fill(password);
  await page.getByRole('button', { name: 'Set password' }).click();
}

describe('session, confinement and frame in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('signs out, refuses an unknown address with its exact sentence, and signs the CM in by an address in capitals', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/home' });
    try {
      const { page } = app;
      await waitForHash(page, '#/home');
      await signOut(page);
      await signIn(page, 'nobody@tolvaran.example', 'anything');
      const sentence = `${PLAIN_REFUSAL} In demo mode the seeded accounts are ${OWNER}, ${CM} and ${PARTNER} — any password works.`;
      await page.locator('form').getByText(sentence).waitFor();
      await toast(page, sentence);

      await signIn(page, CM.toUpperCase(), 'whatever it is');
      await waitForHash(page, '#/home');
      const rows = await railRows(page);
      assert.deepEqual(rows, CM_ROWS);
      assert.ok(!rows.includes('Team'));
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('shows each role its own rail and confines the partner to the portal at once', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/pipeline' });
    try {
      const { page } = app;
      await page.getByLabel('Demo role').waitFor();
      for (const [value, rows] of [
        ['dev', DELIVERY_ROWS],
        ['qa', DELIVERY_ROWS],
        ['release_manager', DELIVERY_ROWS],
        ['contractor', DELIVERY_ROWS],
        ['cm', CM_ROWS],
        ['owner', [...CM_ROWS.slice(0, 9), 'Team', ...CM_ROWS.slice(9)]],
      ]) {
        await actAs(page, value);
        assert.deepEqual(await railRows(page), rows, `rail of ${value}`);
      }
      await actAs(page, 'partner');
      await waitForHash(page, '#/portal');
      assert.deepEqual(await railRows(page), ['Portal']);
      await page.evaluate(() => (window.location.hash = '#/settings'));
      await waitForHash(page, '#/portal');
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('shows an unknown address inside the frame', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/nowhere' });
    try {
      await app.page.getByText('No screen at that address').waitFor();
      assert.equal(await app.page.getByRole('heading', { level: 1 }).innerText(), 'NOT FOUND');
      await app.page.getByRole('navigation', { name: 'Main' }).waitFor();
    } finally {
      await app.close();
    }
  });

  it('recovers a password by code and by link, lands signed in, and then refuses the old way in', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/home' });
    try {
      const { page } = app;
      await waitForHash(page, '#/home');
      await signOut(page);

      // The password rules, on the way through by code.
      await page.getByRole('button', { name: 'Forgot password?' }).click();
      await page.getByRole('button', { name: 'Send recovery message' }).click();
      await page.getByText('Reset password · Step 2 of 3').waitFor();
      await page.getByLabel('Reset link or code').fill('12345');
      await page.getByRole('button', { name: 'Verify' }).click();
      await page.getByText('A recovery code is 6 digits. Check the message, or paste the reset link instead.').waitFor();
      await page.getByRole('button', { name: 'Back' }).click();
      await page.getByRole('button', { name: 'Back to sign in' }).click();

      await recoverTo(page, { email: OWNER, secret: ({ code }) => code, password: 'first new password' });
      await page.getByRole('navigation', { name: 'Main' }).waitFor();
      await toast(page, 'Password updated');

      await signOut(page);
      await signIn(page, OWNER, 'any password at all');
      await page.getByText(PLAIN_REFUSAL, { exact: true }).first().waitFor();
      await signIn(page, OWNER, 'first new password');
      await page.getByRole('navigation', { name: 'Main' }).waitFor();

      await signOut(page);
      await recoverTo(page, { email: OWNER, secret: ({ link }) => link, password: 'second new password' });
      await page.getByRole('navigation', { name: 'Main' }).waitFor();
      await signOut(page);
      await signIn(page, OWNER, 'first new password');
      await page.getByText(PLAIN_REFUSAL, { exact: true }).first().waitFor();
      assert.deepEqual(
        app.errors.filter((e) => !e.startsWith('console:')),
        [],
      );
    } finally {
      await app.close();
    }
  });
});
