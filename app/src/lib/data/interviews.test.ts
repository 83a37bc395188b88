// @vitest-environment jsdom
// (Node's own fetch carries the live client's requests to the stand-in backend: the lighter page replaces it with one of its own.)
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { DEMO_IDS as ID, createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import type { InterviewTurn } from '@/lib/interview/stream';
import { createLiveClient } from '@/lib/supabase/live-client';
import type { AppRoleName, LiveTolvaranClient, TolvaranClient } from '@/lib/supabase';
import { memoryStorage, quietenClientWarnings, startFakeBackend, type FakeBackend } from '@/lib/supabase/testing/fakeBackend';
import { caughtRefusal } from '@/test/refusal';
import { listInterviews, recordInterview, resetDemoInterviews, type RecordInterviewInput } from './interviews';

const client = createDemoClient();
const TURNS: readonly InterviewTurn[] = [
  { role: 'claude', text: 'Who is the client?', at: '2026-12-15T10:00:01.000Z' },
  { role: 'cm', text: 'Kettle & Crumb.', at: '2026-12-15T10:00:09.000Z' },
];
const INPUT: RecordInterviewInput = {
  briefId: ID.briefPlanning,
  projectId: ID.projectPlanning,
  startedAt: '2026-12-15T10:00:00.000Z',
  outcome: 'aborted',
  transcript: TURNS,
};

beforeEach(() => {
  resetDemoStore();
  resetDemoInterviews();
  client.demo.setActingRole('cm');
});

describe('recordInterview refusals', () => {
  it.each<[string, AppRoleName | null, Partial<RecordInterviewInput>, string, string, string | null]>([
    ['nobody signed in', null, {}, 'NOT_AUTHENTICATED', 'You are not signed in, so nothing can be written on your behalf.', 'Sign in and try again.'],
    ['a dev', 'dev', {}, 'ROLE', 'A dev may not record a brief interview — that write belongs to owner / cm.', expect.any(String) as unknown as string],
    [
      'no turns',
      'cm',
      { transcript: [] },
      'EMPTY_TRANSCRIPT',
      'There is nothing to record — the interview produced no turns.',
      'Migration 0029 requires a non-empty transcript array: a row with no conversation in it is not evidence of one.',
    ],
    [
      'applied without a proposal',
      'owner',
      { outcome: 'draft_applied' },
      'NO_PROPOSAL',
      'A draft cannot be recorded as applied when the interview never proposed one.',
      'brief_interviews_applied_needs_proposal is the enforcement; this is the prediction.',
    ],
  ])('%s', async (_name, role, change, code, message, hint) => {
    const writer: TolvaranClient =
      role === null ? ({ ...client, auth: { ...client.auth, getSession: async () => null } } as TolvaranClient) : client;
    if (role) client.demo.setActingRole(role);
    const before = demoState().auditLog.length;
    expect(await caughtRefusal(recordInterview(writer, { ...INPUT, ...change }))).toEqual({ code, message, hint });
    expect(demoState().auditLog).toHaveLength(before);
    expect(await listInterviews(client, ID.briefPlanning)).toHaveLength(1);
  });
});

describe('recordInterview in demo mode', () => {
  it('stores the row with its defaults, lists it first and audits it redacted', async () => {
    const proposal = { values: { 'client.approver': 'Dana' }, assets: {}, tbd: [] };
    const stored = await recordInterview(client, { ...INPUT, outcome: 'draft_applied', proposedData: proposal, claudeVersion: '2.1.47 (Claude Code)' });
    expect(stored).toMatchObject({
      brief_id: ID.briefPlanning,
      project_id: ID.projectPlanning,
      started_by: (await client.auth.getSession())?.userId,
      started_at: INPUT.startedAt,
      outcome: 'draft_applied',
      claude_version: '2.1.47 (Claude Code)',
      transcript: TURNS,
      proposed_data: proposal,
      lint_verdict: 'FAIL',
      lint_findings: [],
    });
    expect(stored.created_at).toBe(stored.finished_at);
    const listed = await listInterviews(client, ID.briefPlanning);
    expect(listed.map((row) => row.id)).toEqual([stored.id, expect.any(String)]);
    expect(listed[1]).toMatchObject({ outcome: 'aborted', finished_at: '2026-08-13T09:41:00.000Z', proposed_data: null, lint_verdict: null });
    expect(listed[1].transcript.map((turn) => turn.role)).toEqual(['claude', 'cm', 'claude', 'cm']);

    const audit = demoState().auditLog.at(-1);
    expect(audit).toMatchObject({ action: 'insert', table_name: 'brief_interviews', row_pk: stored.id, actor_role: 'cm' });
    for (const column of ['transcript', 'proposed_data', 'lint_findings']) expect(audit?.diff[column]).toEqual({ redacted: true });
    expect(audit?.diff.outcome).toEqual({ old: null, new: 'draft_applied' });
  });

  it('without a proposal stores no lint columns, whatever was passed', async () => {
    const stored = await recordInterview(client, { ...INPUT, outcome: 'failed', lintVerdict: 'PASS', lintFindings: [] });
    expect(stored).toMatchObject({ proposed_data: null, lint_verdict: null, lint_findings: null, claude_version: null });
  });

  it('lists only the brief asked for, and the reset puts the seed back', async () => {
    await recordInterview(client, { ...INPUT, briefId: ID.briefReview, projectId: ID.projectReview });
    expect(await listInterviews(client, ID.briefReview)).toHaveLength(1);
    expect(await listInterviews(client, ID.briefRelease)).toEqual([]);
    resetDemoInterviews();
    expect(await listInterviews(client, ID.briefReview)).toEqual([]);
    expect(await listInterviews(client, ID.briefPlanning)).toHaveLength(1);
  });
});

describe('live mode', () => {
  const ME = { id: '0b6f7c7e-6d55-4a36-9a43-2d1f1a9f0001', email: 'maya@studio.test', password: 'pw' };
  let backend: FakeBackend;
  let live: LiveTolvaranClient;

  beforeEach(async () => {
    quietenClientWarnings();
    backend = await startFakeBackend({
      accounts: [ME],
      tables: {
        profiles: [{ id: ME.id, email: ME.email, display_name: 'Maya', role: 'cm', active: true, created_at: 'x', updated_at: 'x' }],
      },
    });
    live = createLiveClient({ mode: 'live', url: backend.url, anonKey: 'anon-key', projectRef: null }, { storage: memoryStorage() });
    await live.auth.signIn(ME.email, ME.password);
    backend.requests.length = 0;
  });
  afterEach(async () => {
    await backend.close();
  });

  it('inserts one row and reads a brief’s rows newest first', async () => {
    const stored = await recordInterview(live, INPUT);
    const post = backend.requestsTo('/rest/v1/brief_interviews', 'POST');
    expect(post).toHaveLength(1);
    expect(post[0].body).toMatchObject({ brief_id: ID.briefPlanning, started_by: ME.id, outcome: 'aborted', lint_verdict: null, proposed_data: null });
    expect(stored.brief_id).toBe(ID.briefPlanning);

    await listInterviews(live, ID.briefPlanning);
    const get = backend.requestsTo('/rest/v1/brief_interviews', 'GET');
    expect(get).toHaveLength(1);
    expect(Object.fromEntries(get[0].query)).toMatchObject({ brief_id: `eq.${ID.briefPlanning}`, order: 'finished_at.desc' });
  });
});
