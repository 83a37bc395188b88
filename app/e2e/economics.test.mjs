import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { backendRequests, launchBrowser, openApp, resetBackendRequests, toast } from './support.mjs';
import { installFakeShell, shellCalls } from './fake-shell.mjs';

const PROJECT = '7d1f0c6e-0000-4000-8000-0000000000a1';
const DIR = '/home/owner/.claude/projects/-work-harbour-kiosk';

// The two session commands as the native side answers them for a folder of four sessions.
function sessionAnswers(call) {
  const dir = '/home/owner/.claude/projects/-work-harbour-kiosk';
  switch (call.command) {
    case 'pick_claude_projects_dir':
      return { ok: true, value: dir };
    case 'summarize_claude_sessions':
      return {
        ok: true,
        value: {
          dir: call.args.dir,
          sessionCount: 4,
          promptCount: 31,
          touchpointCount: 6,
          claudeSeconds: 4980,
          humanSeconds: 2220,
          tokensInput: 1250000,
          tokensOutput: 48000,
          tokensCacheRead: 9876543,
          tokensByModel: { 'claude-sonnet-5': { input: 1250000, output: 48000 } },
          windowStart: '2026-08-16T07:00:00Z',
          windowEnd: '2026-08-18T15:30:00Z',
          filesSeen: 4,
          filesSkipped: 1,
          linesParsed: 212,
          linesSkipped: 3,
        },
      };
    default:
      return undefined;
  }
}

describe('the Economics screen', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('in the demo build shows the tiles and a card per project whose collector says why it cannot bind', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/economics' });
    try {
      const main = app.page.locator('main');
      await main.getByRole('heading', { name: 'Margin and burn' }).waitFor();
      for (const tile of ['Projects', 'Sessions logged', 'Rework rate', 'Retainers at risk']) {
        await main.getByText(tile, { exact: true }).first().waitFor();
      }
      const card = main.getByRole('region', { name: 'Olive Row Bistro website' });
      await card.getByText('Claude-hours').waitFor();
      await card
        .getByText(/^Binding a sessions folder needs the desktop app and a signed-in owner — a browser dev session has no folder picker and no filesystem access at all\.$/)
        .waitFor();
      assert.equal(await card.getByRole('button', { name: 'Bind sessions folder' }).count(), 0);
      assert.deepEqual(app.errors, []);
      assert.deepEqual(await app.cspViolations(), []);
    } finally {
      await app.close();
    }
  });

  it('in the live build binds a folder, summarises it and records one window', async () => {
    await resetBackendRequests();
    const app = await openApp(browser, 'live', { hash: '#/economics', setup: (page) => installFakeShell(page, sessionAnswers) });
    try {
      const { page } = app;
      await page.getByLabel('Email').fill('owner@studio.test');
      await page.getByLabel('Password').fill('owner-password');
      await page.getByRole('button', { name: 'Sign in' }).click();
      const card = page.locator('main').getByRole('region', { name: 'Harbour kiosk' });
      await card.getByRole('button', { name: 'Bind sessions folder' }).click();
      await toast(page, 'Sessions folder bound');
      await card.getByText(DIR, { exact: true }).waitFor();

      await card.getByRole('button', { name: 'Upload metrics' }).click();
      const dialog = page.getByRole('dialog', { name: 'Record this window?' });
      await dialog.getByText(`Read from ${DIR} — 4 files seen, 1 skipped.`, { exact: false }).waitFor();
      await dialog.getByRole('button', { name: 'Record window' }).click();
      await toast(page, 'Window recorded');
      await dialog.waitFor({ state: 'detached' });

      const calls = (await shellCalls(page)).filter((c) => c.command.includes('claude'));
      assert.deepEqual(calls, [
        { command: 'pick_claude_projects_dir', args: {} },
        { command: 'summarize_claude_sessions', args: { dir: DIR } },
      ]);
      const inserts = (await backendRequests()).filter((r) => r.method === 'POST' && r.path === '/rest/v1/project_session_metrics');
      assert.equal(inserts.length, 1);
      assert.deepEqual(inserts[0].body, {
        project_id: PROJECT,
        reported_by: '7d1f0c6e-0000-4000-8000-000000000001',
        window_start: '2026-08-16T07:00:00Z',
        window_end: '2026-08-18T15:30:00Z',
        session_count: 4,
        prompt_count: 31,
        touchpoint_count: 6,
        claude_seconds: 4980,
        human_seconds: 2220,
        tokens_input: 1250000,
        tokens_output: 48000,
        tokens_by_model: { 'claude-sonnet-5': { input: 1250000, output: 48000 } },
      });
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
