// @vitest-environment jsdom
// (Node's own fetch carries the live client's requests to the stand-in backend: the lighter page replaces it with one of its own.)
import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { dataKeys, type ClaudeSessionSummary } from '@/lib/data';
import { createDemoClient } from '@/lib/demo';
import { createLiveClient } from '@/lib/supabase/live-client';
import type { AppSession, LiveTolvaranClient } from '@/lib/supabase';
import { memoryStorage, quietenClientWarnings, startFakeBackend, type FakeBackend } from '@/lib/supabase/testing/fakeBackend';
import { dataProviders } from '@/test/dataProviders';
import { profileRow } from '@/test/fakeClient';
import { installFakeShell, removeFakeShell, type ShellAnswer } from '@/test/fakeShell';
import { SessionCollector } from './SessionCollector';

const P = '11111111-1111-4111-8111-111111111111';
const KEY = `claude_sessions_dir:${P}`;
const DIR = '/home/maya/.claude/projects/-work-olive-row';
const ME = { id: '0b6f7c7e-6d55-4a36-9a43-2d1f1a9f0001', email: 'maya@studio.test', password: 'pw' };
const me = profileRow(ME.id, 'owner', { email: ME.email, display_name: 'Maya' });

const SUMMARY: ClaudeSessionSummary = {
  dir: DIR,
  sessionCount: 4,
  promptCount: 31,
  touchpointCount: 6,
  claudeSeconds: 4980,
  humanSeconds: 2220,
  tokensInput: 1_250_000,
  tokensOutput: 48_000,
  tokensCacheRead: 9_876_543,
  tokensByModel: { 'claude-sonnet-5': { input: 1_250_000, output: 48_000 } },
  windowStart: '2026-08-16T07:00:00Z',
  windowEnd: '2026-08-18T15:30:00Z',
  filesSeen: 1,
  filesSkipped: 0,
  linesParsed: 212,
  linesSkipped: 3,
};

const fail = (code: string, message: string) => ({ ok: false as const, error: { code, message } });

let backend: FakeBackend;
let client: LiveTolvaranClient;

beforeEach(async () => {
  quietenClientWarnings();
  backend = await startFakeBackend({ accounts: [ME], tables: { profiles: [me], project_session_metrics: [] } });
  client = createLiveClient({ mode: 'live', url: backend.url, anonKey: 'anon-key', projectRef: null }, { storage: memoryStorage() });
  await client.auth.signIn(ME.email, ME.password);
});

afterEach(async () => {
  removeFakeShell();
  vi.restoreAllMocks();
  await backend.close();
});

function mount(answer?: ShellAnswer, stored: Record<string, unknown> = {}, queryClient = new QueryClient()) {
  const shell = installFakeShell(answer, stored);
  render(<SessionCollector projectId={P} />, { wrapper: dataProviders(client, queryClient) });
  return shell;
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const inserts = () => backend.requestsTo('/rest/v1/project_session_metrics', 'POST');

describe('where the collector cannot work', () => {
  it.each<[string, boolean, 'live' | 'demo', RegExp]>([
    ['a browser', false, 'live', /a browser dev session has no folder picker and no filesystem access at all\.$/],
    ['the demo inside the shell', true, 'demo', /the demo store has no machine to bind and nowhere real to report to\.$/],
  ])('in %s it explains why and offers nothing', (_label, inShell, mode, reason) => {
    if (inShell) installFakeShell();
    render(<SessionCollector projectId={P} />, { wrapper: dataProviders(mode === 'demo' ? createDemoClient() : client) });
    expect(screen.getByText(/^Binding a sessions folder needs the desktop app and a signed-in owner —/).textContent).toMatch(reason);
    expect(screen.queryByRole('button')).toBeNull();
  });
});

describe('binding', () => {
  it('keeps both buttons disabled until the binding has been read', async () => {
    let release: () => void = () => {};
    mount((call) =>
      call.command === 'plugin:store|get'
        ? new Promise((resolve) => {
            release = () => resolve({ ok: true, value: { exists: false, value: null } });
          })
        : undefined,
    );
    await waitFor(() => expect(button('Bind sessions folder').disabled).toBe(true));
    expect(button('Upload metrics').disabled).toBe(true);
    release();
    await waitFor(() => expect(button('Bind sessions folder').disabled).toBe(false));
    expect(button('Upload metrics').disabled).toBe(true);
    expect(screen.getByText(/the binding stays on this machine\.$/)).toBeTruthy();
  });

  it('stores the picked folder, shows it and says so', async () => {
    const shell = mount((call) => (call.command === 'pick_claude_projects_dir' ? { ok: true, value: DIR } : undefined));
    await userEvent.click(await screen.findByRole('button', { name: 'Bind sessions folder' }));
    expect(await screen.findByText('Sessions folder bound')).toBeTruthy();
    expect(shell.stored[KEY]).toBe(DIR);
    expect(screen.getAllByText(DIR).length).toBeGreaterThan(0);
    expect(button('Change folder')).toBeTruthy();
    expect(button('Upload metrics').disabled).toBe(false);
  });

  it.each<[string, ReturnType<typeof fail> | { ok: false; error: string }, string | null]>([
    ['a dismissed picker says nothing', fail('PICKER_DISMISSED', 'No folder was chosen.'), null],
    ['a refused folder says why', fail('IS_PROJECTS_ROOT', 'That is the root. Pick the one folder inside it.'), 'That is the root. Pick the one folder inside it.'],
    ['a shell refusal is read as one', { ok: false, error: 'unknown command' }, 'The sessions folder could not be read, and the failure did not say why: unknown command'],
  ])('%s', async (_label, answer, shown) => {
    const shell = mount((call) => (call.command === 'pick_claude_projects_dir' ? answer : undefined));
    await userEvent.click(await screen.findByRole('button', { name: 'Bind sessions folder' }));
    await waitFor(() => expect(button('Bind sessions folder').disabled).toBe(false));
    if (shown === null) expect(screen.queryByRole('alert')).toBeNull();
    else expect(screen.getByRole('alert').textContent).toBe(shown);
    expect(shell.stored[KEY]).toBeUndefined();
  });
});

describe('uploading a window', () => {
  const summarised = (summary: ClaudeSessionSummary | ReturnType<typeof fail>): ShellAnswer => (call) =>
    call.command === 'summarize_claude_sessions' ? ('ok' in summary ? summary : { ok: true, value: summary }) : undefined;

  it('shows a summariser failure under the buttons and opens nothing', async () => {
    mount(summarised(fail('PATH_NOT_FOUND', `Nothing exists at ${DIR} (No such file or directory).`)), { [KEY]: DIR });
    await userEvent.click(await screen.findByRole('button', { name: 'Upload metrics' }));
    expect((await screen.findByRole('alert')).textContent).toBe(`Nothing exists at ${DIR} (No such file or directory).`);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('previews the summary as it came, records it once confirmed and has the roll-up re-read', async () => {
    const queryClient = new QueryClient();
    queryClient.setQueryData(dataKeys.metrics.workspace(), []);
    queryClient.setQueryData(dataKeys.metrics.byProject(P), []);
    const shell = mount(summarised(SUMMARY), { [KEY]: DIR }, queryClient);
    await userEvent.click(await screen.findByRole('button', { name: 'Upload metrics' }));
    const dialog = await screen.findByRole('dialog', { name: 'Record this window?' });
    expect(shell.calls.find((c) => c.command === 'summarize_claude_sessions')?.args).toEqual({ dir: DIR });
    for (const [label, value] of [
      ['Sessions', '4'],
      ['Prompts', '31'],
      ['Touch-points', '6'],
      ['Claude-hours', '1.4\u00a0h'],
      ['Human-hours (bounded)', '37\u00a0min'],
      ['Tokens in / out', '1.3\u00a0M / 48.0\u00a0k'],
    ]) {
      expect(within(dialog).getByText(label).nextElementSibling?.textContent).toBe(value);
    }
    expect(dialog.textContent).toContain(`Read from ${DIR} — 1 file seen, 0 skipped. Cache-read tokens (9,876,543) are shown here but not stored`);
    await userEvent.click(within(dialog).getByRole('button', { name: 'Record window' }));
    expect(await screen.findByText('Window recorded')).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(inserts()).toHaveLength(1);
    expect(inserts()[0]!.body).toMatchObject({ project_id: P, reported_by: ME.id, session_count: 4, claude_seconds: 4980 });
    expect(queryClient.getQueryState(dataKeys.metrics.workspace())?.isInvalidated).toBe(true);
    expect(queryClient.getQueryState(dataKeys.metrics.byProject(P))?.isInvalidated).toBe(true);
  });

  it('shows a refusal inside the dialog with its hint, and writes nothing', async () => {
    mount(summarised({ ...SUMMARY, windowEnd: SUMMARY.windowStart }), { [KEY]: DIR });
    await userEvent.click(await screen.findByRole('button', { name: 'Upload metrics' }));
    const dialog = await screen.findByRole('dialog');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Record window' }));
    const alert = await within(dialog).findByRole('alert');
    expect(alert.textContent).toBe(
      'That reporting window does not move forwards — `window_end` has to be later than `window_start`. This is `project_session_metrics_window`; a summary that produced it has a clock problem.',
    );
    expect(inserts()).toHaveLength(0);
    await userEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });

  it('cannot be dismissed while the insert runs', async () => {
    mount(summarised(SUMMARY), { [KEY]: DIR });
    await userEvent.click(await screen.findByRole('button', { name: 'Upload metrics' }));
    const dialog = await screen.findByRole('dialog');
    let signIn: (session: AppSession | null) => void = () => {};
    const session = await client.auth.getSession();
    vi.spyOn(client.auth, 'getSession').mockReturnValueOnce(new Promise((resolve) => (signIn = resolve)));
    await userEvent.click(within(dialog).getByRole('button', { name: 'Record window' }));
    await userEvent.keyboard('{Escape}');
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect((within(dialog).getByRole('button', { name: 'Cancel' }) as HTMLButtonElement).disabled).toBe(true);
    signIn(session);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(inserts()).toHaveLength(1);
  });
});
