import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openApp } from './support.mjs';

const PLANNING = 'dem00000-0000-4000-8000-0000000000b2';

// A stand-in for the desktop shell, placed before any page script the way the
// shell places its own: a memory settings file, a folder dialog, and the five
// QA commands of a run that prints a few lines and writes a fresh PASS report.
function fakeShell() {
  const stored = {};
  const handlers = new Map();
  const emit = (event, payload) => (handlers.get(event) ?? []).forEach((h) => h(payload));
  let run = null;
  const report = [
    '# QA report',
    '',
    '## Run 1 — 2026-12-02 — **PASS**',
    '',
    'Verdict in one line: **ready for release**',
    '',
    '### Findings',
    '',
    '| ID | Severity | Title | Status |',
    '|---|---|---|---|',
    '| UX-1 | ADVISORY | Button spacing on mobile | open |',
    '',
  ].join('\n');
  const rows = [
    ['path', '/work/clients/kettle'],
    ['git', 'git version 2.47.3'],
    ['claude', '2.1.0 (Claude Code)'],
    ['internal_test', 'INTERNAL-TEST.md found'],
    ['report_location', '/work/clients/kettle/QA-REPORT.md is writable'],
  ].map(([key, detail]) => ({ key, ok: true, detail }));
  const answer = (command, args) => {
    switch (command) {
      case 'plugin:store|get':
        return { exists: args.key in stored, value: stored[args.key] ?? null };
      case 'plugin:store|set':
        stored[args.key] = args.value;
        return null;
      case 'plugin:store|delete':
        return delete stored[args.key];
      case 'plugin:store|load':
        return args.path;
      case 'plugin:dialog|open':
        return '/work/clients/kettle';
      case 'qa_preflight':
        return rows;
      case 'qa_start': {
        run = { id: args.runId, startedAtMs: Date.now(), polls: 0 };
        setTimeout(() => {
          emit(`qa://${run.id}`, { seq: 0, stream: 'stdout', text: 'Reading INTERNAL-TEST.md' });
          emit(`qa://${run.id}`, { seq: 1, stream: 'stderr', text: 'warning: no lighthouse binary, skipping' });
          emit(`qa://${run.id}`, { seq: 2, stream: 'stdout', text: 'Wrote QA-REPORT.md' });
        }, 300);
        return { runId: run.id, event: `qa://${run.id}`, startedAtMs: run.startedAtMs };
      }
      case 'qa_status': {
        run.polls += 1;
        const state = run.polls >= 2 ? { kind: 'exited', code: 0 } : { kind: 'running' };
        return { runId: run.id, state, elapsedSeconds: run.polls * 2, startedAtMs: run.startedAtMs };
      }
      case 'qa_read_report':
        return { contents: report, mtimeMs: run.startedAtMs + 1500, bytes: report.length };
      default:
        return null;
    }
  };
  window.__PLIM_SHELL__ = {
    invoke: async (command, args) => ({ ok: true, value: answer(command, args) }),
    listen: (event, handler) => {
      const list = handlers.get(event) ?? [];
      list.push(handler);
      handlers.set(event, list);
      return () => handlers.set(event, (handlers.get(event) ?? []).filter((h) => h !== handler));
    },
  };
}

describe('the QA panel with a shell', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  it('binds a folder, streams a run and archives its fresh report', async () => {
    const app = await openApp(browser, 'demo', {
      hash: `#/projects/${PLANNING}`,
      setup: (page) => page.addInitScript(fakeShell),
    });
    try {
      const { page } = app;
      await page.getByRole('tab', { name: 'QA review' }).click();
      const panel = page.locator('#project-qa');
      await panel.getByRole('button', { name: 'Choose the project folder…' }).click();
      await panel.getByText('Report location').waitFor();
      await panel.getByText('Every check is green — this spawns the headless run.').waitFor();
      await panel.getByRole('button', { name: 'Run QA review' }).click();
      const log = panel.getByRole('log', { name: 'Run output' });
      await log.getByText('Wrote QA-REPORT.md').waitFor();
      await panel.getByText('This will archive as QA run 1, verdict PASS, 0 open blockers.').waitFor();
      await panel.getByRole('button', { name: 'Import to evidence' }).click();
      await page.getByText('QA run 1 archived', { exact: true }).first().waitFor();
      await panel.getByText('Report imported').waitFor();

      await page.evaluate((id) => (window.location.hash = `#/evidence/${id}`), PLANNING);
      await page.getByRole('heading', { level: 2, name: 'Evidence archive' }).waitFor();
      await page.locator('main').getByText('QA r1 PASS', { exact: true }).waitFor();
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  });
});
