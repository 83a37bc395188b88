import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openApp, toast } from './support.mjs';
import { installFakeShell, shellCalls } from './fake-shell.mjs';

const PROJECT = 'dem00000-0000-4000-8000-0000000000b1';
const CLONE = '/work/clones/site';

const main = (page) => page.locator('main');
const githubBlock = (page) =>
  main(page).locator('section').filter({ has: page.getByRole('heading', { name: 'GitHub', exact: true }) }).last();

// GitHub's device flow as the native side answers it: a 1 s interval, pending
// on the first poll, connected as octo on the second.
function githubAnswers(call) {
  const state = (window.__github ??= { polls: 0 });
  switch (call.command) {
    case 'github_device_start':
      return {
        ok: true,
        value: { flowId: 'gh-1-1', userCode: 'WDJB-MJHT', verificationUri: 'https://github.com/login/device', intervalSeconds: 1, expiresInSeconds: 900 },
      };
    case 'github_device_poll':
      state.polls += 1;
      return state.polls < 2
        ? { ok: true, value: { state: 'PENDING' } }
        : { ok: true, value: { state: 'CONNECTED', identity: { login: 'octo', avatarUrl: '', scopes: ['repo', 'read:org'], verified: true } } };
    default:
      return undefined;
  }
}

// A clone with one modified file. The commit empties the worktree; a push
// streams two lines and then hangs until git_cancel stops it as KILLED.
function gitAnswers(call, { emit }) {
  const state = (window.__git ??= {
    status: {
      branch: 'main',
      upstream: 'origin/main',
      ahead: 0,
      behind: 0,
      clean: false,
      entries: [{ path: 'index.html', origPath: null, staged: false, kind: 'MODIFIED' }],
    },
    finishPush: null,
  });
  const ok = (value) => ({ ok: true, value });
  switch (call.command) {
    case 'plugin:dialog|open':
      return ok('/work/clones/site');
    case 'git_bind_check':
      return ok({ root: call.args.path, currentBranch: 'main', originUrl: null });
    case 'git_status':
      return ok(state.status);
    case 'git_branches':
      return ok({ current: 'main', branches: [{ name: 'main', upstream: 'origin/main', current: true }] });
    case 'git_diff':
      return ok({ text: '@@ -1 +1 @@\n-<h1>Old</h1>\n+<h1>New</h1>\n', truncated: false, binary: false });
    case 'git_commit':
      state.status = { ...state.status, ahead: 1, clean: true, entries: [] };
      return ok({ sha: '3f2a9c1d0e4b', files: call.args.paths.length });
    case 'git_push': {
      const event = `git://line/${call.args.runId}`;
      setTimeout(() => emit(event, { seq: 0, stream: 'stderr', text: 'Enumerating objects: 5, done.' }), 50);
      setTimeout(() => emit(event, { seq: 1, stream: 'stderr', text: 'Writing objects: 100% (3/3), 310 bytes' }), 100);
      return new Promise((resolve) => {
        state.finishPush = resolve;
      });
    }
    case 'git_cancel': {
      const finish = state.finishPush;
      state.finishPush = null;
      finish?.({ ok: false, error: { code: 'KILLED', message: 'git was stopped.' } });
      return ok(finish != null);
    }
    default:
      return undefined;
  }
}

describe('GitHub sign-in and the Repository tab in the demo build', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('outside the shell, the GitHub block says sign-in runs in the desktop app and offers nothing to press', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/settings' });
    try {
      const block = githubBlock(app.page);
      await block
        .getByText(/^GitHub sign-in runs in the desktop app, which holds the token in the OS keychain\. This is a browser dev session\s+—\s+run the packaged app to connect an account\.$/)
        .waitFor();
      assert.equal(await block.getByRole('button').count(), 0);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('connects by device code, keeps the connection on "Keep it" and disconnects on the second step', async () => {
    const app = await openApp(browser, 'demo', { hash: '#/settings', setup: (page) => installFakeShell(page, githubAnswers) });
    try {
      const { page } = app;
      const block = githubBlock(page);
      await block.getByRole('button', { name: 'Connect GitHub' }).click();
      const link = block.getByRole('link', { name: 'github.com/login/device' });
      await link.waitFor();
      assert.equal(await link.getAttribute('href'), 'https://github.com/login/device');
      assert.equal(await block.getByLabel('Your GitHub device code').innerText(), 'WDJB-MJHT');
      await block.getByText('Waiting for GitHub…').waitFor();
      await page.getByText('Connected as octo', { exact: true }).first().waitFor();
      await block.getByText('octo', { exact: true }).waitFor();
      await block.getByText('repo · read:org').waitFor();

      const sent = await shellCalls(page);
      assert.deepEqual(
        sent.filter((c) => c.command === 'github_device_poll').map((c) => c.args),
        [{ flowId: 'gh-1-1' }, { flowId: 'gh-1-1' }],
      );
      assert.deepEqual(sent.find((c) => c.command === 'plugin:opener|open_url')?.args, { url: 'https://github.com/login/device' });

      await block.getByRole('button', { name: 'Disconnect' }).click();
      await block.getByText(/^Disconnect this machine\?/).waitFor();
      await block.getByRole('button', { name: 'Keep it' }).click();
      await block.getByRole('button', { name: 'Verify' }).waitFor();
      await block.getByText('octo', { exact: true }).waitFor();
      assert.equal((await shellCalls(page)).filter((c) => c.command === 'github_disconnect').length, 0);

      await block.getByRole('button', { name: 'Disconnect' }).click();
      await block.getByText(/^Disconnect this machine\?/).waitFor();
      await block.getByRole('button', { name: 'Disconnect' }).click();
      await block.getByRole('button', { name: 'Connect GitHub' }).waitFor();
      await toast(page, 'GitHub disconnected');
      assert.equal((await shellCalls(page)).filter((c) => c.command === 'github_disconnect').length, 1);
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });

  it('binds a clone, commits the ticked file, streams a push into the run log and cancels it to KILLED', async () => {
    const app = await openApp(browser, 'demo', {
      hash: `#/projects/${PROJECT}`,
      setup: (page) => installFakeShell(page, gitAnswers),
    });
    try {
      const { page } = app;
      await main(page).getByRole('tab', { name: 'Repository' }).click();
      const repo = page.locator('#project-repository');
      await repo.getByRole('button', { name: 'Choose the clone folder' }).click();
      await repo.getByText(CLONE, { exact: true }).waitFor();
      assert.equal(await page.evaluate((key) => window.__fakeShell.stored[key], `repo_path:${PROJECT}`), CLONE);

      await repo.getByRole('button', { name: /index\.html/ }).click();
      await repo.getByText('+<h1>New</h1>').waitFor();
      const commitButton = repo.getByRole('button', { name: /^Commit/ });
      await repo.getByLabel('Commit message').fill('New heading');
      assert.equal(await commitButton.isDisabled(), true, 'nothing ticked yet');
      // The box itself is visually hidden; a person ticks it by its label.
      const commitBox = repo.getByRole('region', { name: 'Commit' });
      await commitBox.getByText('index.html', { exact: true }).click();
      assert.equal(await commitBox.getByRole('checkbox').isChecked(), true);
      await repo.getByRole('button', { name: 'Commit 1 file' }).click();
      await page.getByText('Committed 3f2a9c1', { exact: true }).first().waitFor();
      await repo.getByText('Nothing has changed since the last commit.').waitFor();
      await repo.getByText('↑1', { exact: true }).waitFor();

      await repo.getByRole('button', { name: 'Push' }).click();
      const log = repo.getByTestId('run-log');
      await log.getByText('Pushing…').waitFor();
      await log.getByText('Enumerating objects: 5, done.').waitFor();
      await log.getByText('Writing objects: 100% (3/3), 310 bytes').waitFor();
      assert.equal(await repo.getByRole('button', { name: 'Pull' }).isDisabled(), true, 'one run at a time');
      await log.getByRole('button', { name: 'Cancel' }).click();
      const refusal = repo.getByRole('alert');
      await refusal.getByText('KILLED', { exact: true }).waitFor();
      await refusal.getByText('git was stopped.').waitFor();
      await log.waitFor({ state: 'detached' });
      assert.equal(await repo.getByRole('button', { name: 'Push' }).isDisabled(), false);

      const sent = await shellCalls(page);
      assert.deepEqual(sent.find((c) => c.command === 'git_bind_check').args, { path: CLONE });
      assert.deepEqual(sent.find((c) => c.command === 'git_commit').args, { path: CLONE, message: 'New heading', paths: ['index.html'] });
      const push = sent.find((c) => c.command === 'git_push');
      assert.equal(push.args.path, CLONE);
      assert.match(push.args.runId, /^run-/);
      assert.deepEqual(
        sent.filter((c) => c.command === 'git_cancel').map((c) => c.args),
        [{ runId: push.args.runId }],
      );
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
