import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { QueryClient } from '@tanstack/react-query';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EMPTY_BRIEF_DATA, parseBriefData, type BriefData } from '@/lib/brief';
import { createDraft, listInterviews, resetDemoInterviews } from '@/lib/data';
import { createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import type { BriefRow, ProjectRow } from '@/lib/supabase';
import { dataProviders } from '@/test/dataProviders';
import { installFakeShell, removeFakeShell, type FakeShell } from '@/test/fakeShell';
// The same lines the native tests' fake `claude` prints for these scenarios.
import correctedLines from '../../../../native/tests/support/fake-claude.d/corrected.jsonl?raw';
import proposalLines from '../../../../native/tests/support/fake-claude.d/proposal.jsonl?raw';
import { INTERVIEW_NOT_IN_SHELL, InterviewBridgeError, interviewStart, toInterviewError } from './bridge';
import { DraftWithClaudeButton } from './DraftWithClaudeButton';
import { InterviewDrawer } from './InterviewDrawer';
import { InterviewsPanel, interviewsKey, readTurns } from './InterviewsPanel';
import { unavailableSentence, useInterviewAvailability } from './availability';

const INIT = JSON.stringify({ type: 'system', subtype: 'init', session_id: 'fake-session', model: 'fake-model', tools: [], mcp_servers: [] });
const ASK_1 = JSON.stringify({ type: 'assistant', message: { content: [{ type: 'text', text: '[section:1]\nQuestion 1: tell me about section 1.' }] } });
const RESULT = JSON.stringify({ type: 'result', subtype: 'success', is_error: false, result: 'ok' });

interface Native {
  shell: FakeShell;
  runId: string | null;
  seq: number;
  /** Emits stdout lines under the run's event, as the native line sink does. */
  say(...lines: string[]): void;
}

function nativeInterview(): Native {
  const native: Native = {
    runId: null,
    seq: 0,
    say(...lines) {
      act(() => {
        for (const text of lines) native.shell.emit(`brief://${native.runId}`, { seq: native.seq++, stream: 'stdout', text });
      });
    },
  } as Native;
  const status = (state: unknown) => ({ ok: true as const, value: { runId: native.runId, briefId: 'b', state, elapsedSeconds: 1, startedAtMs: 1_700_000_000_000 } });
  native.shell = installFakeShell(({ command, args }) => {
    switch (command) {
      case 'interview_preflight':
        return { ok: true, value: [{ key: 'claude', ok: true, detail: '2.1.47 (Claude Code)' }] };
      case 'interview_start':
        native.runId = String(args.runId);
        return { ok: true, value: { runId: args.runId, briefId: args.briefId, event: `brief://${String(args.runId)}`, startedAtMs: 1_700_000_000_000 } };
      case 'interview_send':
      case 'interview_status':
        return status({ kind: 'running' });
      case 'interview_abort':
        return status({ kind: 'running' });
      default:
        return undefined;
    }
  });
  return native;
}

const lines = (text: string) => text.split('\n').filter((line) => line !== '');

let client = createDemoClient();
let brief: BriefRow;
let project: ProjectRow;
let queryClient: QueryClient;

beforeEach(async () => {
  resetDemoStore();
  resetDemoInterviews();
  client = createDemoClient();
  client.demo.setActingRole('cm');
  const s = demoState();
  project = { ...s.projects[0], id: 'p-interview', slug: 'p-interview', name: 'Olive Row shop', client_name: 'Olive Row', status: 'active' } as ProjectRow;
  s.projects.push(project);
  brief = await createDraft(client, { projectId: project.id });
  queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
});

afterEach(() => {
  removeFakeShell();
});

function mountDrawer(
  props: { data?: BriefData; expectedUpdatedAt?: string; onApplied?: (d: BriefData) => void; onClose?: () => void; strict?: boolean } = {},
) {
  const onApplied = props.onApplied ?? vi.fn();
  const onClose = props.onClose ?? vi.fn();
  const drawer = (
    <InterviewDrawer
      open
      onClose={onClose}
      brief={brief}
      project={project}
      data={props.data ?? EMPTY_BRIEF_DATA}
      onApplied={onApplied}
      expectedUpdatedAt={props.expectedUpdatedAt ?? brief.updated_at}
    />
  );
  const wrapper = dataProviders(client, queryClient);
  if (!props.strict) return { ...render(drawer, { wrapper }), onApplied, onClose };
  // Opened later, as the editor opens it: a mount during an update.
  const view = render(<StrictMode>{null}</StrictMode>, { wrapper });
  view.rerender(<StrictMode>{drawer}</StrictMode>);
  return { ...view, onApplied, onClose };
}

async function started(native: Native) {
  await waitFor(() => expect(native.runId).not.toBeNull());
  await screen.findByText('Claude is answering…', { selector: '[role=status]' });
}

const review = () => screen.queryByTestId('interview-review');
const composer = () => screen.queryByRole('textbox', { name: 'Your answer' });

describe('the interview drawer', () => {
  it('starts its one session under the development double mount too', async () => {
    const native = nativeInterview();
    mountDrawer({ strict: true });
    await started(native);
    expect(native.shell.commands().filter((c) => c === 'interview_start')).toHaveLength(1);
  });

  it('starts one session with the kickoff, then the review takes the composer’s place and a corrected block replaces it', async () => {
    const native = nativeInterview();
    mountDrawer();
    await started(native);
    expect(native.shell.commands().filter((c) => c.startsWith('interview_'))).toEqual(['interview_preflight', 'interview_start']);
    const start = native.shell.calls.find((c) => c.command === 'interview_start')!;
    expect(start.args.briefId).toBe(brief.id);
    expect(String(start.args.runId)).toMatch(/^iv-[0-9a-z]+-[0-9a-z]{12}$/);
    expect(String(start.args.kickoff)).toContain('- Client: Olive Row\n- Project: Olive Row shop\n');

    native.say(INIT, ASK_1, RESULT);
    expect(await screen.findByText('Question 1: tell me about section 1.')).toBeTruthy();
    expect(screen.getByTestId('interview-section').textContent).toBe('§1 · Client & business');
    expect(screen.getByTestId('session-tools').textContent).toBe('Session tools: none');
    expect(screen.getByText('Your turn.', { selector: '[role=status]' })).toBeTruthy();

    const box = composer()!;
    fireEvent.change(box, { target: { value: '  Kettle & Crumb, a bakery.  ' } });
    fireEvent.keyDown(box, { key: 'Enter' });
    await waitFor(() => expect(native.shell.commands()).toContain('interview_send'));
    expect(native.shell.calls.find((c) => c.command === 'interview_send')!.args).toEqual({ runId: native.runId, text: 'Kettle & Crumb, a bakery.' });
    expect(within(screen.getByTestId('interview-turns')).getByText('Kettle & Crumb, a bakery.')).toBeTruthy();
    expect((box as HTMLTextAreaElement).placeholder).toBe('Claude is answering…');

    native.say(...lines(proposalLines));
    await waitFor(() => expect(review()).not.toBeNull());
    expect(composer()).toBeNull();
    expect(screen.getByText('Claude has a draft for you.')).toBeTruthy();
    const shown = within(review()!);
    expect(shown.getByText('FAIL — ', { exact: false })).toBeTruthy();
    expect(shown.getByText('5 fields across 3 sections')).toBeTruthy();
    expect(shown.getByText('Ignored, because this version of the brief has no such fields: client.favourite_colour.')).toBeTruthy();
    expect(shown.getByRole('button', { name: 'Use this draft' })).toBeTruthy();
    // The proposal is plain text in the transcript, never a link or markup.
    expect(screen.getByTestId('interview-turns').querySelector('a, code, pre')).toBeNull();

    native.say(...lines(correctedLines));
    await waitFor(() => expect(screen.queryByText(/^Ignored, because/)).toBeNull());
    expect(review()).not.toBeNull();
  });

  it('uses the draft: merges, saves against what the editor saw, stops the session and records it', async () => {
    const native = nativeInterview();
    const typed: BriefData = { ...EMPTY_BRIEF_DATA, values: { 'client.approver': 'Dana Levi, owner' } };
    const { onApplied } = mountDrawer({ data: typed });
    await started(native);
    native.say(INIT, ASK_1, RESULT, ...lines(proposalLines));
    fireEvent.click(await screen.findByRole('button', { name: 'Use this draft' }));
    await screen.findByText('The draft was merged into the brief and saved.');

    const saved = parseBriefData(demoState().briefs.find((b) => b.id === brief.id)!.data);
    expect(saved.values['client.approver']).toBe('Dana Levi, owner');
    expect(saved.values['commercial.deadline_date']).toBe('2027-03-01');
    expect(saved.values['client.favourite_colour']).toBeUndefined();
    expect(saved.tbd.map((t) => t.item)).toEqual(['Final cake price list']);
    expect(onApplied).toHaveBeenCalledWith(expect.objectContaining({ values: saved.values, assets: saved.assets, tbd: saved.tbd }));
    expect(native.shell.commands()).toContain('interview_abort');

    await waitFor(async () => expect((await listInterviews(client, brief.id)).map((r) => r.outcome)).toEqual(['draft_applied']));
    const [row] = await listInterviews(client, brief.id);
    expect(row.claude_version).toBe('2.1.47 (Claude Code)');
    expect(row.started_at).toBe(new Date(1_700_000_000_000).toISOString());
    expect(row.lint_verdict).toBe('FAIL');
    expect(row.transcript.map((t) => t.role)).toEqual(['claude', 'claude']);
  });

  it('a stale save keeps the review and says the draft was not saved', async () => {
    const native = nativeInterview();
    const { onApplied } = mountDrawer({ expectedUpdatedAt: '2001-01-01T00:00:00.000Z' });
    await started(native);
    native.say(INIT, ASK_1, RESULT, ...lines(proposalLines));
    fireEvent.click(await screen.findByRole('button', { name: 'Use this draft' }));
    expect(await screen.findByText('The draft was not saved')).toBeTruthy();
    expect(review()).not.toBeNull();
    expect(onApplied).not.toHaveBeenCalled();
    expect(native.shell.commands()).not.toContain('interview_abort');
  });

  it('the Stop button stops the session and records it as aborted', async () => {
    const native = nativeInterview();
    const { onClose } = mountDrawer();
    await started(native);
    native.say(INIT, ASK_1, RESULT);
    await screen.findByText('Question 1: tell me about section 1.');
    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    expect(await screen.findByText('Interview stopped. What was said is kept.')).toBeTruthy();
    expect(native.shell.commands()).toContain('interview_abort');
    await waitFor(async () => expect((await listInterviews(client, brief.id)).map((r) => r.outcome)).toEqual(['aborted']));
    expect(onClose).not.toHaveBeenCalled();
  });

  it('closing the drawer mid-conversation aborts and records it as aborted', async () => {
    const native = nativeInterview();
    const { onClose } = mountDrawer();
    await started(native);
    native.say(INIT, ASK_1, RESULT);
    await screen.findByText('Question 1: tell me about section 1.');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalled();
    expect(native.shell.commands()).toContain('interview_abort');
    await waitFor(async () => expect((await listInterviews(client, brief.id)).map((r) => r.outcome)).toEqual(['aborted']));
  });

  it('closing before any turn stops the session and records nothing', async () => {
    const native = nativeInterview();
    const { onClose } = mountDrawer();
    await started(native);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalled();
    expect(native.shell.commands()).toContain('interview_abort');
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(await listInterviews(client, brief.id)).toEqual([]);
  });

  it.each([
    [
      'a session started with tools is stopped',
      JSON.stringify({ type: 'system', subtype: 'init', tools: ['Bash'], mcp_servers: [] }),
      'Claude Code started this session with tools, so it was stopped — an interview runs with none. Update Claude Code, then try again.',
    ],
    [
      'a failed turn stops the session',
      JSON.stringify({ type: 'result', subtype: 'error_during_execution', is_error: true, result: 'The model is overloaded.' }),
      'The model is overloaded.',
    ],
  ])('%s', async (_name, line, sentence) => {
    const native = nativeInterview();
    mountDrawer();
    await started(native);
    native.say(line);
    expect(await screen.findByText(sentence)).toBeTruthy();
    expect(native.shell.commands()).toContain('interview_abort');
    expect(composer()).toBeNull();
  });

  it('outside the desktop shell says why and invokes nothing', async () => {
    mountDrawer();
    expect(await screen.findByText(unavailableSentence('no-desktop'))).toBeTruthy();
  });

  it('a missing claude fails the preflight with the no-claude sentence', async () => {
    installFakeShell(({ command }) =>
      command === 'interview_preflight' ? { ok: true, value: [{ key: 'claude', ok: false, detail: 'claude was not found.' }] } : undefined,
    );
    mountDrawer();
    expect(await screen.findByText(unavailableSentence('no-claude', false))).toBeTruthy();
  });
});

describe('the bridge', () => {
  it('refuses outside the shell and a bad run id before invoking anything', async () => {
    await expect(interviewStart('b', 'iv-1', 'Begin.')).rejects.toMatchObject({ code: 'SPAWN_SETUP_FAILED', message: INTERVIEW_NOT_IN_SHELL.message });
    const shell = installFakeShell();
    await expect(interviewStart('b', 'x'.repeat(65), 'Begin.')).rejects.toMatchObject({
      code: 'INVALID_RUN_ID',
      message: `Run id "${'x'.repeat(65)}" is not usable.`,
    });
    expect(shell.calls).toEqual([]);
  });

  it.each<[string, unknown, { code: string; message: string }]>([
    ['a record of the family', { code: 'RUN_NOT_LIVE', message: 'Ended.' }, { code: 'RUN_NOT_LIVE', message: 'Ended.' }],
    ['a record without a message', { code: 'SEND_FAILED' }, { code: 'SEND_FAILED', message: 'SEND_FAILED' }],
    ['a shell refusal in plain text', 'missing argument text', { code: 'SPAWN_SETUP_FAILED', message: 'The interview failed before it could say why: missing argument text' }],
    ['an unknown record', { code: 'INTERNAL', message: 'x' }, { code: 'SPAWN_SETUP_FAILED', message: 'The interview failed before it could say why: {"code":"INTERNAL","message":"x"}' }],
    ['a bridge error', new InterviewBridgeError({ code: 'RUN_NOT_FOUND', message: 'No.' }), { code: 'RUN_NOT_FOUND', message: 'No.' }],
  ])('%s', (_name, value, expected) => {
    expect(toInterviewError(value)).toEqual(expected);
  });
});

function Availability({ enabled }: { enabled: boolean }) {
  const availability = useInterviewAvailability(enabled);
  return <DraftWithClaudeButton visible blockedBecause={availability.blockedBecause} busy={availability.checking} onStart={() => {}} />;
}

describe('availability and the button', () => {
  it('a browser tab disables the button with the no-desktop sentence', () => {
    render(<Availability enabled />, { wrapper: dataProviders(client, queryClient) });
    expect((screen.getByRole('button', { name: 'Draft with Claude' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText(unavailableSentence('no-desktop'))).toBeTruthy();
  });

  it('probes once for the machine: a missing claude blocks, and the answer is not asked again', async () => {
    const shell = installFakeShell(({ command }) =>
      command === 'interview_preflight' ? { ok: true, value: [{ key: 'claude', ok: false, detail: 'not found' }] } : undefined,
    );
    const first = render(<Availability enabled />, { wrapper: dataProviders(client, queryClient) });
    expect(await screen.findByText(unavailableSentence('no-claude', false))).toBeTruthy();
    first.unmount();
    render(<Availability enabled />, { wrapper: dataProviders(client, queryClient) });
    expect(await screen.findByText(unavailableSentence('no-claude', false))).toBeTruthy();
    expect(shell.commands().filter((c) => c === 'interview_preflight')).toHaveLength(1);
  });

  it('not enabled runs no probe; a passing probe leaves the button pressable', async () => {
    const shell = installFakeShell(({ command }) =>
      command === 'interview_preflight' ? { ok: true, value: [{ key: 'claude', ok: true, detail: '2.1.47' }] } : undefined,
    );
    const view = render(<Availability enabled={false} />, { wrapper: dataProviders(client, queryClient) });
    expect(shell.commands()).toEqual([]);
    view.unmount();
    render(<Availability enabled />, { wrapper: dataProviders(client, queryClient) });
    await waitFor(() => expect((screen.getByRole('button', { name: 'Draft with Claude' }) as HTMLButtonElement).disabled).toBe(false));
  });

  it('says so on Windows', () => {
    expect(unavailableSentence('no-claude', true)).toBe(
      'Claude Code isn’t installed on this machine — install it and sign in, then try again. On Windows the installer puts claude.cmd on your PATH; open a terminal, run claude once to sign in, then reopen Tolvaran Plim.',
    );
  });
});

describe('the interviews list', () => {
  it('lists the seeded interview and opens its transcript read-only, dropping what is not a turn', async () => {
    const seeded = demoState().briefs.find((b) => b.status === 'signed' && b.project_id === 'dem00000-0000-4000-8000-0000000000b2')!;
    render(<InterviewsPanel briefId={seeded.id} />, { wrapper: dataProviders(client, queryClient) });
    expect(await screen.findByText('2026-08-13')).toBeTruthy();
    expect(screen.getByText('Stopped')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /^Read/ }));
    expect(await screen.findByText('2026-08-13 · Stopped · 2.1.47 (Claude Code)')).toBeTruthy();
    expect(screen.getByText(/^Read-only\. This is what was said/)).toBeTruthy();
    expect(within(screen.getByRole('list', { name: 'Transcript' })).getAllByRole('listitem')).toHaveLength(4);
  });

  it('shows nothing for a brief without interviews', async () => {
    const view = render(<InterviewsPanel briefId={brief.id} />, { wrapper: dataProviders(client, queryClient) });
    // Empty because the read answered with no rows, not because it is still out.
    await waitFor(() => expect(queryClient.getQueryState(interviewsKey(brief.id))?.status).toBe('success'));
    expect(queryClient.getQueryData(interviewsKey(brief.id))).toEqual([]);
    expect(view.container.textContent).toBe('');
  });

  it('reads stored turns defensively', () => {
    expect(readTurns('nope')).toEqual([]);
    expect(
      readTurns([
        { role: 'claude', text: 'Hi', at: 't1' },
        { role: 'system', text: 'hidden', at: 't2' },
        { role: 'cm', text: 42 },
        'text',
        null,
        { role: 'cm', text: 'Hello' },
      ]),
    ).toEqual([
      { role: 'claude', text: 'Hi', at: 't1' },
      { role: 'cm', text: 'Hello', at: '' },
    ]);
  });
});
