import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEMO_IDS, DEMO_PROJECTS, DEMO_QA_REPORTS, resetDemoStore } from '@/lib/demo';
import { houseDate } from '@/lib/format';
import type { QaPreflightRow, QaRunStateWire } from '@/lib/qa/wire';
import type { ProjectRow } from '@/lib/supabase';
import { dataProviders } from '@/test/dataProviders';
import { installFakeShell, removeFakeShell, type FakeShell } from '@/test/fakeShell';
import { liveRuns } from './liveRuns';
import { MAX_LINES, QaPanel, STATUS_POLL_MS, formatElapsed } from './QaPanel';
import { QaReportImport } from './QaReportImport';
import { LARGE_TEXT_CHARS } from '@/features/evidence/largeText';

const planning = DEMO_PROJECTS.find((p) => p.id === DEMO_IDS.projectPlanning)! as ProjectRow;
const review = DEMO_PROJECTS.find((p) => p.id === DEMO_IDS.projectReview)! as ProjectRow;
const FOLDER = '/work/clients/olive-row';

const PASS_REPORT = `# QA report — Planning

## Run 1 — 2026-12-02 — **PASS**

Verdict in one line: **ready for release**

### Findings

| ID | Severity | Title | Status |
|---|---|---|---|
| UX-1 | ADVISORY | Button spacing | open |
`;

const ALL_OK: QaPreflightRow[] = [
  { key: 'path', ok: true, detail: FOLDER },
  { key: 'git', ok: true, detail: 'git version 2.47.3' },
  { key: 'claude', ok: true, detail: '2.1.0 (Claude Code)' },
  { key: 'internal_test', ok: true, detail: 'INTERNAL-TEST.md found' },
  { key: 'report_location', ok: true, detail: `${FOLDER}/QA-REPORT.md is writable` },
];

interface NativeQa {
  shell: FakeShell;
  rows: QaPreflightRow[];
  state: QaRunStateWire;
  startedAtMs: number;
  report: { contents: string; mtimeMs: number } | null;
  preflightError: unknown;
}

function nativeQa(stored: Record<string, unknown> = { [`qa_project_path:${planning.id}`]: FOLDER }): NativeQa {
  const qa = {} as NativeQa;
  Object.assign(qa, { rows: ALL_OK, state: { kind: 'running' }, startedAtMs: Date.now(), report: null, preflightError: null });
  qa.shell = installFakeShell(({ command, args }) => {
    switch (command) {
      case 'qa_preflight':
        return qa.preflightError ? { ok: false, error: qa.preflightError } : { ok: true, value: qa.rows };
      case 'qa_start':
        return { ok: true, value: { runId: args.runId, event: `qa://${String(args.runId)}`, startedAtMs: qa.startedAtMs } };
      case 'qa_status':
        return { ok: true, value: { runId: args.runId, state: qa.state, elapsedSeconds: 3, startedAtMs: qa.startedAtMs } };
      case 'qa_abort':
        return { ok: true, value: { runId: args.runId, state: { kind: 'aborted', reason: 'abort' }, elapsedSeconds: 3, startedAtMs: qa.startedAtMs } };
      case 'qa_read_report':
        return qa.report
          ? { ok: true, value: { ...qa.report, bytes: qa.report.contents.length } }
          : { ok: false, error: { code: 'REPORT_MISSING', message: `No QA-REPORT.md exists at ${FOLDER} yet.` } };
      case 'plugin:dialog|open':
        return { ok: true, value: FOLDER };
      default:
        return undefined;
    }
  }, stored);
  return qa;
}

function mount(project: ProjectRow = planning, role: Parameters<typeof QaPanel>[0]['role'] = 'owner') {
  return render(<QaPanel project={project} role={role} />, { wrapper: dataProviders() });
}

const runButton = () => screen.getByRole('button', { name: 'Run QA review' }) as HTMLButtonElement;
const poll = () => act(() => vi.advanceTimersByTime(STATUS_POLL_MS));
const runId = (qa: NativeQa) => String(qa.shell.calls.filter((c) => c.command === 'qa_start').at(-1)!.args.runId);

async function startRun(qa: NativeQa) {
  await waitFor(() => expect(runButton().disabled).toBe(false));
  fireEvent.click(runButton());
  await screen.findByRole('button', { name: 'Abort run' });
  return runId(qa);
}

beforeEach(() => {
  resetDemoStore();
  liveRuns.clear();
  // Only the panel's clocks are faked; promises and the test's own waits run on real time.
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
});
afterEach(() => {
  vi.useRealTimers();
  removeFakeShell();
});

describe('QaPanel outside a run', () => {
  it('tells a browser session it needs the desktop app', () => {
    mount();
    const section = document.getElementById('project-qa')!;
    expect(within(section).getByText('QA review')).toBeTruthy();
    expect(within(section).getByText('Stage 5 · tr-qa')).toBeTruthy();
    expect(screen.getByText(/This is a browser session, which cannot spawn a headless Claude at all\./)).toBeTruthy();
  });

  it('shows a role without the run the newest archived verdict, read only', async () => {
    nativeQa();
    mount(review, 'cm');
    const newest = DEMO_QA_REPORTS.filter((r) => r.project_id === review.id).sort((a, b) => b.run_number - a.run_number)[0]!;
    expect(await screen.findByText(`run ${newest.run_number}`)).toBeTruthy();
    expect(screen.getByText(newest.verdict)).toBeTruthy();
    expect(screen.getByText(`${newest.blockers_open} open blockers`)).toBeTruthy();
    // The run's date reads in the house format, not as the stored "YYYY-MM-DD".
    expect(newest.run_date).toMatch(/^\d{4}-\d{2}-\d{2}$/);
    expect(screen.getByText(houseDate(newest.run_date))).toBeTruthy();
    expect(screen.getByText("You can read the run's outcome but not start it — the run is build work.")).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('binds an unbound project to a folder, then runs the preflight on it', async () => {
    const qa = nativeQa({});
    mount();
    fireEvent.click(await screen.findByRole('button', { name: 'Choose the project folder…' }));
    expect(await screen.findByText(FOLDER)).toBeTruthy();
    expect(qa.shell.stored[`qa_project_path:${planning.id}`]).toBe(FOLDER);
    expect(await screen.findByText('Claude Code CLI')).toBeTruthy();
    expect(runButton().disabled).toBe(false);
    expect(screen.getByText('Every check is green — this spawns the headless run.')).toBeTruthy();
  });

  it('keeps the run locked while a check is red and raises a toast when the preflight itself fails', async () => {
    const qa = nativeQa();
    qa.rows = ALL_OK.map((r) => (r.key === 'claude' ? { ...r, ok: false, detail: 'claude was not found on PATH.' } : r));
    const first = mount();
    expect(await screen.findByText('claude was not found on PATH.')).toBeTruthy();
    expect(runButton().disabled).toBe(true);
    expect(screen.getByText('RUN unlocks when every check above is green.')).toBeTruthy();
    first.unmount();
    qa.preflightError = { code: 'SPAWN_SETUP_FAILED', message: 'Preflight task failed: pool stopped' };
    mount();
    expect(await screen.findByText('Preflight failed')).toBeTruthy();
    expect(screen.getByText('Preflight task failed: pool stopped')).toBeTruthy();
  });
});

describe('QaPanel driving a run', () => {
  it('streams the run, keeps the last lines, and archives a fresh report once', async () => {
    const qa = nativeQa();
    qa.startedAtMs = Date.now() - (7 * 60 + 5) * 1000;
    mount();
    const id = await startRun(qa);
    expect(screen.getByText('Waiting for the first line…')).toBeTruthy();
    act(() => {
      for (let i = 0; i < MAX_LINES + 5; i++) qa.shell.emit(`qa://${id}`, { seq: i, stream: i === 7 ? 'stderr' : 'stdout', text: `line ${i}` });
    });
    const log = screen.getByRole('log', { name: 'Run output' });
    expect(log.children.length).toBe(MAX_LINES);
    expect(log.firstElementChild!.textContent).toBe('line 5');
    expect(log.lastElementChild!.textContent).toBe(`line ${MAX_LINES + 4}`);
    expect(within(log).getByText('line 7').className).toContain('text-warn-text');
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByLabelText('Elapsed').textContent).toMatch(/^07:\d{2}$/);

    qa.report = { contents: PASS_REPORT, mtimeMs: qa.startedAtMs + 1 };
    qa.state = { kind: 'exited', code: 0 };
    poll();
    expect(await screen.findByText('This will archive as QA run 1, verdict PASS, 0 open blockers.')).toBeTruthy();
    const importButton = screen.getByRole('button', { name: 'Import to evidence' }) as HTMLButtonElement;
    await waitFor(() => expect(importButton.disabled).toBe(false));
    fireEvent.click(importButton);
    expect(importButton.disabled).toBe(true);
    expect(await screen.findByText('QA run 1 archived')).toBeTruthy();
    expect(await screen.findByText('Report imported')).toBeTruthy();
    expect(qa.shell.commands().filter((c) => c === 'qa_start')).toHaveLength(1);
    expect(liveRuns.get(planning.id)).toBeUndefined();
  });

  it.each([
    ['no report', null, 'The session exited cleanly but wrote no QA-REPORT.md.'],
    ['a report from before the run', 0, 'QA-REPORT.md predates this run — the session exited cleanly but did not write a new report.'],
  ])('offers nothing after exit 0 with %s', async (_name, offset, detail) => {
    const qa = nativeQa();
    mount();
    await startRun(qa);
    qa.report = offset === null ? null : { contents: PASS_REPORT, mtimeMs: qa.startedAtMs + offset };
    qa.state = { kind: 'exited', code: 0 };
    poll();
    expect(await screen.findByText('The run did not produce a report')).toBeTruthy();
    expect(screen.getByText(detail)).toBeTruthy();
    expect(screen.queryByText('Not archived')).toBeNull();
  });

  it('ends on a failed run without a code, and aborts by hand back to a fresh preflight', async () => {
    const qa = nativeQa();
    const first = mount();
    await startRun(qa);
    qa.state = { kind: 'failed', code: 'BinNotFound', message: 'claude was not found.' };
    poll();
    expect(await screen.findByText('The runner failed before the session could produce an exit code.')).toBeTruthy();
    first.unmount();

    qa.state = { kind: 'running' };
    mount();
    const id = await startRun(qa);
    fireEvent.click(screen.getByRole('button', { name: 'Abort run' }));
    expect(await screen.findByText('Aborted')).toBeTruthy();
    expect(qa.shell.calls.filter((c) => c.command === 'qa_abort').map((c) => c.args.runId)).toEqual([id]);
    // The poll's late word on the run changes nothing now.
    qa.state = { kind: 'exited', code: 0 };
    poll();
    const preflights = qa.shell.commands().filter((c) => c === 'qa_preflight').length;
    fireEvent.click(screen.getByRole('button', { name: 'Back to preflight' }));
    await waitFor(() => expect(qa.shell.commands().filter((c) => c === 'qa_preflight').length).toBe(preflights + 1));
    await waitFor(() => expect(runButton().disabled).toBe(false));
  });

  it('picks a live run up again when the panel comes back, so it can still be aborted', async () => {
    const qa = nativeQa();
    const first = mount();
    const id = await startRun(qa);
    first.unmount();
    mount();
    expect(await screen.findByRole('button', { name: 'Abort run' })).toBeTruthy();
    expect(qa.shell.commands().filter((c) => c === 'qa_start')).toHaveLength(1);
    act(() => qa.shell.emit(`qa://${id}`, { seq: 1, stream: 'stdout', text: 'still going' }));
    expect(screen.getByText('still going')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Abort run' }));
    expect(await screen.findByText('Aborted')).toBeTruthy();
    expect(qa.shell.calls.filter((c) => c.command === 'qa_abort').map((c) => c.args.runId)).toEqual([id]);
  });
});

describe('formatElapsed', () => {
  it('prints minutes and seconds with two digits each, minutes past 99', () => {
    expect([formatElapsed(425_000), formatElapsed(0), formatElapsed(100 * 60_000 + 999)]).toEqual(['07:05', '00:00', '100:00']);
  });
});

describe('QaReportImport', () => {
  const callbacks = () => ({ onConfirm: vi.fn(), onImported: vi.fn(), onFailed: vi.fn() });
  // A long report is parsed after a drawn frame, and jsdom draws its frames on the interval clock.
  beforeEach(() => {
    vi.useRealTimers();
  });

  it('says an archived run changes nothing, and answers the row without writing', async () => {
    const archivedRun = `# QA report\n\n## Run 1 — 2026-08-20 — **BLOCKED**\n\n### Findings\n\n| ID | Severity | Title | Status |\n|---|---|---|---|\n| SEC-1 | BLOCKER | Guest list is public | open |\n`;
    const cb = callbacks();
    render(<QaReportImport project={review} text={archivedRun} {...cb} />, { wrapper: dataProviders() });
    expect(await screen.findByText('Run 1 is already archived on this project — importing it again changes nothing.')).toBeTruthy();
    const button = screen.getByRole('button', { name: 'Import to evidence' }) as HTMLButtonElement;
    await waitFor(() => expect(button.disabled).toBe(false));
    fireEvent.click(button);
    expect(await screen.findByText('QA run 1 is already archived')).toBeTruthy();
    expect(cb.onConfirm).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(cb.onImported).toHaveBeenCalledTimes(1));
  });

  it('parses a long report away from the page, saying so until the confirm screen is ready', async () => {
    const rows = Array.from({ length: 3_000 }, (_, i) => `| UX-${i} | ADVISORY | Button contrast on page ${i} | open |`);
    const long = `# QA report\n\n## Run 4 — 2026-12-02 — **PASS**\n\n### Findings\n\n| ID | Severity | Title | Status |\n|---|---|---|---|\n${rows.join('\n')}\n`;
    expect(long.length).toBeGreaterThan(LARGE_TEXT_CHARS);
    render(<QaReportImport project={planning} text={long} {...callbacks()} />, { wrapper: dataProviders() });
    expect(screen.getByRole('status').textContent).toBe('Parsing QA-REPORT.md…');
    expect(await screen.findByText('This will archive as QA run 4, verdict PASS, 0 open blockers.')).toBeTruthy();
    expect(screen.getByText('and 2,950 more')).toBeTruthy();
  });

  it('refuses a report that contradicts itself and explains a file it cannot read', async () => {
    const contradiction = `# QA report\n\n## Run 4 — 2026-12-02 — **PASS**\n\n### Findings\n\n| ID | Severity | Title | Status |\n|---|---|---|---|\n| SEC-9 | BLOCKER | Token in URL | open |\n`;
    const { unmount } = render(<QaReportImport project={planning} text={contradiction} {...callbacks()} />, { wrapper: dataProviders() });
    expect(await screen.findByText(/^This report cannot be archived as it stands\. This will archive as QA run 4, verdict PASS, 1 open blocker\.$/)).toBeTruthy();
    expect(screen.getByText('This report contradicts itself — the database will refuse it, exactly as the evidence dialog would.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Import to evidence' }) as HTMLButtonElement).disabled).toBe(true);
    unmount();
    render(<QaReportImport project={planning} text={'just some notes\n'} {...callbacks()} />, { wrapper: dataProviders() });
    expect(screen.getByText('This QA-REPORT.md could not be parsed')).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
  });
});
