// @vitest-environment jsdom
// (Node's own fetch carries the live client's requests to the stand-in backend: the lighter page replaces it with one of its own.)
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import { createLiveClient } from '@/lib/supabase/live-client';
import { memoryStorage, pgError, quietenClientWarnings, startFakeBackend, type FakeBackend } from '@/lib/supabase/testing/fakeBackend';
import { profileRow } from '@/test/fakeClient';
import { isDataRefusal } from './errors';
import { BackendError } from './internal';
import { insertSessionMetrics, type SessionSummaryCounts } from './metrics';

const P = '11111111-1111-4111-8111-111111111111';

const SUMMARY: SessionSummaryCounts = {
  sessionCount: 3,
  promptCount: 14,
  touchpointCount: 4,
  claudeSeconds: 5400,
  humanSeconds: 2220,
  tokensInput: 120_000,
  tokensOutput: 30_000,
  tokensByModel: { 'claude-sonnet-5': { input: 120_000, output: 30_000 } },
  windowStart: '2026-08-16T07:00:00Z',
  windowEnd: '2026-08-16T09:30:00Z',
};

const MAPPED = {
  project_id: P,
  window_start: '2026-08-16T07:00:00Z',
  window_end: '2026-08-16T09:30:00Z',
  session_count: 3,
  prompt_count: 14,
  touchpoint_count: 4,
  claude_seconds: 5400,
  human_seconds: 2220,
  tokens_input: 120_000,
  tokens_output: 30_000,
  tokens_by_model: { 'claude-sonnet-5': { input: 120_000, output: 30_000 } },
};

describe('insertSessionMetrics in demo mode', () => {
  const client = createDemoClient();
  beforeEach(() => resetDemoStore());

  // Each refusal is checked in order: a summary failing several rules gets the first one's sentence.
  it.each<[string, 'owner' | 'partner', Partial<SessionSummaryCounts>, 'ROLE' | 'METRICS_EMPTY', RegExp]>([
    ['a partner, even with an empty summary', 'partner', { windowStart: null, sessionCount: 0 }, 'ROLE', /^A partner may not report session metrics/],
    ['no window start', 'owner', { windowStart: null, sessionCount: 0 }, 'METRICS_EMPTY', /^That folder holds no Claude Code sessions/],
    ['no window end', 'owner', { windowEnd: null }, 'METRICS_EMPTY', /^That folder holds no Claude Code sessions/],
    ['zero sessions', 'owner', { sessionCount: 0, windowEnd: SUMMARY.windowStart }, 'METRICS_EMPTY', /^That summary counts zero sessions/],
    ['a window of one instant', 'owner', { windowEnd: SUMMARY.windowStart }, 'METRICS_EMPTY', /^That reporting window does not move forwards/],
    ['a window running backwards', 'owner', { windowStart: '2026-08-17T00:00:00Z' }, 'METRICS_EMPTY', /does not move forwards/],
    ['an unreadable end', 'owner', { windowEnd: 'later' }, 'METRICS_EMPTY', /does not move forwards/],
  ])('refuses %s and writes nothing', async (_label, role, patch, code, sentence) => {
    client.demo.setActingRole(role);
    const before = demoState().sessionMetrics.length;
    const error = await insertSessionMetrics(client, P, { ...SUMMARY, ...patch }).catch((e: unknown) => e);
    expect(isDataRefusal(error, code)).toBe(true);
    expect((error as Error).message).toMatch(sentence);
    expect((error as { hint: string | null }).hint).toBeTruthy();
    expect(demoState().sessionMetrics).toHaveLength(before);
  });

  it('appends the mapped row with a new id and capture time', async () => {
    client.demo.setActingRole('cm');
    const session = await client.auth.getSession();
    await expect(insertSessionMetrics(client, P, SUMMARY)).resolves.toBeUndefined();
    const stored = demoState().sessionMetrics.at(-1);
    expect(stored).toEqual({ ...MAPPED, reported_by: session?.userId, id: expect.any(String), captured_at: expect.any(String) });
  });
});

describe('insertSessionMetrics against the hosted backend', () => {
  const ME = { id: '0b6f7c7e-6d55-4a36-9a43-2d1f1a9f0001', email: 'dana@studio.test', password: 'pw' };
  const me = profileRow(ME.id, 'dev', { email: ME.email, display_name: 'Dana' });
  let backend: FakeBackend;

  beforeEach(async () => {
    quietenClientWarnings();
    backend = await startFakeBackend({ accounts: [ME], tables: { profiles: [me], project_session_metrics: [] } });
  });
  afterEach(async () => {
    await backend.close();
  });

  async function signedIn() {
    const client = createLiveClient({ mode: 'live', url: backend.url, anonKey: 'anon-key', projectRef: null }, { storage: memoryStorage() });
    await client.auth.signIn(ME.email, ME.password);
    return client;
  }

  it('posts one row of the mapped columns and does not ask for it back', async () => {
    const client = await signedIn();
    await insertSessionMetrics(client, P, SUMMARY);
    const posts = backend.requestsTo('/rest/v1/project_session_metrics', 'POST');
    expect(posts).toHaveLength(1);
    expect(posts[0]!.body).toEqual({ ...MAPPED, reported_by: ME.id });
    expect(posts[0]!.query.get('select')).toBeNull();
  });

  it('throws the backend refusal with its fields intact', async () => {
    backend.on('POST', '/rest/v1/project_session_metrics', () =>
      pgError(400, '23514', 'new row violates check constraint "project_session_metrics_window"'),
    );
    const client = await signedIn();
    const error = await insertSessionMetrics(client, P, SUMMARY).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(BackendError);
    expect(error).toMatchObject({ code: '23514', message: expect.stringContaining('project_session_metrics_window') });
  });

  it('refuses before any write when nobody is signed in', async () => {
    const client = createLiveClient({ mode: 'live', url: backend.url, anonKey: 'anon-key', projectRef: null }, { storage: memoryStorage() });
    await expect(insertSessionMetrics(client, P, SUMMARY)).rejects.toSatisfy((e) => isDataRefusal(e, 'NOT_AUTHENTICATED'));
    expect(backend.requestsTo('/rest/v1/project_session_metrics', 'POST')).toHaveLength(0);
  });
});
