import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import internalTestFile from '@/lib/evidence/fixtures/internal-test.md?raw';
import handoffFile from '@/lib/evidence/fixtures/release-handoff.md?raw';
import { createDemoClient, DEMO_IDS, DEMO_PROJECTS, demoState, resetDemoStore } from '@/lib/demo';
import { parseEvidence, type Problem } from '@/lib/evidence';
import { formatCount } from '@/lib/format';
import type { AppRoleName, ProjectRow } from '@/lib/supabase';
import { dataProviders } from '@/test/dataProviders';
import { installFakeShell, removeFakeShell } from '@/test/fakeShell';
import { mountApp } from '@/test/mountApp';
import { consequenceSentence, problemSummary } from './archiving';
import { ImportDialog } from './ImportDialog';
import { LARGE_TEXT_CHARS } from './largeText';
import { projectOptions, projectSelection } from './selection';
import { readLanes, type EvidenceLanes } from './useEvidence';

const byId = (id: string) => DEMO_PROJECTS.find((p) => p.id === id)! as ProjectRow;
const [planning, review, release, archived] = [DEMO_IDS.projectPlanning, DEMO_IDS.projectReview, DEMO_IDS.projectRelease, DEMO_IDS.projectArchived].map(byId) as [
  ProjectRow,
  ProjectRow,
  ProjectRow,
  ProjectRow,
];

const qaReport = (run: number, verdict: string, rows: string) =>
  `# QA report\n\n## Run ${run} — 2026-12-02 — **${verdict}**\n\nVerdict in one line: **${verdict.toLowerCase()}**\n\n### Findings\n\n| ID | Severity | Title | Status |\n|---|---|---|---|\n${rows}`;

function actAs(role: AppRoleName) {
  demoState().actingRole = role;
}

beforeEach(() => {
  resetDemoStore();
});
afterEach(removeFakeShell);

describe('project selection', () => {
  const projects = [planning, archived, review];
  it.each([
    ['no address: the first live project, archived ones held back', null, false, planning.id, [planning.id, review.id], false],
    ['the toggle lists archived after live', null, true, planning.id, [planning.id, review.id, archived.id], false],
    ['an address wins, archived or not, and forces the archived rows in', archived.id, false, archived.id, [planning.id, review.id, archived.id], true],
    ['an unknown address falls back to the first offered', 'nope', false, planning.id, [planning.id, review.id], false],
  ])('%s', (_name, routed, show, selected, offered, forced) => {
    const s = projectSelection(projects, routed, show);
    expect(s.selected?.id).toBe(selected);
    expect(s.offered.map((p) => p.id)).toEqual(offered);
    expect(s.forcedArchived).toBe(forced);
  });
  it('labels an archived option', () => {
    expect(projectOptions([archived, planning]).map((o) => o.label)).toEqual(['Tidewater Gallery website · archived', 'Kettle & Crumb website']);
  });
});

describe('consequence and problem summary', () => {
  const p = (severity: Problem['severity']): Problem => ({ code: 'X', severity, message: 'x' });
  it('counts refusals, checks and notes', () => {
    expect(problemSummary([])).toBe('nothing to report');
    expect(problemSummary([p('error'), p('warning'), p('warning'), p('note')])).toBe('1 refusal · 2 to check · 1 note');
    expect(problemSummary([p('error'), p('error'), p('note'), p('note')])).toBe('2 refusals · 2 notes');
    const many = (n: number, severity: Problem['severity']) => Array.from({ length: n }, () => p(severity));
    expect(problemSummary([...many(1_200, 'error'), ...many(4_000, 'warning'), ...many(8_828, 'note')])).toBe('1,200 refusals · 4,000 to check · 8,828 notes');
  });
  it('names the run it will write and the earlier runs it leaves out', async () => {
    const lanes = await readLanes(createDemoClient(), release.id);
    const two = parseEvidence('qa_report', `${qaReport(3, 'PASS', '')}\n${qaReport(2, 'PASS', '')}`);
    expect(two.ok && consequenceSentence(two.value, lanes)).toBe(
      "This will archive as QA run 3, verdict PASS, 0 open blockers. The file's 1 earlier run is not imported.",
    );
    const pack = parseEvidence('release_handoff', handoffFile);
    expect(pack.ok && consequenceSentence(pack.value, lanes)).toBe(
      'This will archive as release handoff v3, at status IMPORTED. Submitting it is a separate, deliberate act.',
    );
    expect(pack.ok && consequenceSentence(pack.value, undefined)).toBe('Nothing has been saved yet.');
  });
});

async function openDialog(project: ProjectRow) {
  const lanes: EvidenceLanes = await readLanes(createDemoClient(), project.id);
  const onClose = vi.fn();
  render(<ImportDialog open onClose={onClose} projectId={project.id} projectLabel={project.name} lanes={lanes} />, { wrapper: dataProviders() });
  // The session arrives after the first render; until then no role may write.
  await waitFor(() => expect(screen.queryByText(/^Your role cannot import evidence/)).toBeNull());
  return { onClose };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const paste = (text: string) => fireEvent.change(screen.getByLabelText('or paste it'), { target: { value: text } });
const checkedKind = () => (screen.getByRole('radiogroup').querySelector('input:checked') as HTMLInputElement).value;

describe('ImportDialog', () => {
  it('counts and dates in the house formats from paste to preview', async () => {
    await openDialog(review);
    const rows = Array.from({ length: 1001 }, (_, i) => `| QA-${i + 1} | ADVISORY | Finding ${i + 1} | open |\n`).join('');
    paste(qaReport(7, 'FAIL', rows));
    const length = (screen.getByLabelText('or paste it') as HTMLTextAreaElement).value.length;
    expect(length).toBeGreaterThan(9999);
    expect(screen.getByText(`${length.toLocaleString('en-GB')} characters ready`)).toBeTruthy();
    fireEvent.click(button('Parse and preview'));
    expect(await screen.findByText('Findings · 1,001')).toBeTruthy();
    expect(screen.getByText('2 Dec 2026')).toBeTruthy();
  });

  it('says a pasted run is already archived and writes nothing on Archive', async () => {
    const { onClose } = await openDialog(review);
    const before = demoState().qaReports.length;
    paste(qaReport(1, 'BLOCKED', '| SEC-1 | BLOCKER | Guest list is public | open |\n'));
    expect(screen.getByText(`${formatCount((screen.getByLabelText('or paste it') as HTMLTextAreaElement).value.length)} characters ready`)).toBeTruthy();
    fireEvent.click(button('Parse and preview'));
    expect(screen.getByText('Run 1 is already archived — importing it again changes nothing.')).toBeTruthy();
    fireEvent.click(button('Archive'));
    expect(await screen.findByText('QA report run 1 is already archived')).toBeTruthy();
    expect(demoState().qaReports.length).toBe(before);
    expect(onClose).toHaveBeenCalled();
  });

  it('refuses a PASS with an open blocker, and the store refuses the same thing entered by hand', async () => {
    await openDialog(planning);
    paste(qaReport(1, 'PASS', '| SEC-9 | BLOCKER | Token in URL | open |\n'));
    fireEvent.click(button('Parse and preview'));
    expect(screen.getByText(/^This cannot be archived as it stands\./)).toBeTruthy();
    expect(screen.getByText('This file contradicts itself — see the refusal above.')).toBeTruthy();
    expect(button('Archive').disabled).toBe(true);
    fireEvent.click(button('Use manual fields'));
    expect(screen.getByText(/^The parse is sound and the document contradicts itself\./)).toBeTruthy();
    expect(button('Archive anyway').disabled).toBe(true);
    fireEvent.change(screen.getByLabelText(/^Verdict/), { target: { value: 'PASS' } });
    fireEvent.change(screen.getByLabelText('Open blockers'), { target: { value: '2x' } });
    expect((screen.getByLabelText('Open blockers') as HTMLInputElement).value).toBe('2');
    fireEvent.change(screen.getByLabelText(/^Note/), { target: { value: 'The file says PASS over an open blocker.' } });
    fireEvent.click(button('Archive anyway'));
    expect(await screen.findByText('Not archived')).toBeTruthy();
    expect(screen.getByText(/A PASS with open blockers is not a PASS/)).toBeTruthy();
    expect(screen.getByText('Archive with manual fields')).toBeTruthy();
  });

  it('falls to the manual fields when the parse fails, and Back keeps the text', async () => {
    await openDialog(planning);
    fireEvent.click(screen.getByRole('radio', { name: 'Internal test' }));
    paste('nothing structured here');
    fireEvent.click(button('Parse and preview'));
    expect(screen.getByText('Archive with manual fields')).toBeTruthy();
    expect((screen.getByLabelText(/^Type/) as HTMLSelectElement).value).toBe('internal_test');
    fireEvent.click(button('Back'));
    expect((screen.getByLabelText('or paste it') as HTMLTextAreaElement).value).toBe('nothing structured here');
  });

  it('guesses the type from a picked file until the user picks one by hand', async () => {
    let next = { path: '/work/site/RELEASE-HANDOFF.md', text: handoffFile };
    const shell = installFakeShell(({ command }) =>
      command === 'plugin:dialog|open'
        ? { ok: true, value: next.path }
        : command === 'plugin:fs|read_text_file'
          ? { ok: true, value: next.text }
          : undefined,
    );
    await openDialog(release);
    expect(screen.getByText('Opens the native file dialog. The app reads the file and never writes to it.')).toBeTruthy();
    fireEvent.click(button('Choose a file…'));
    await waitFor(() => expect(checkedKind()).toBe('release_handoff'));
    expect(screen.getByText('Loaded from RELEASE-HANDOFF.md. Edit it here and the edited text is what gets archived.')).toBeTruthy();
    expect(shell.calls[0]!.args).toMatchObject({ title: 'Choose an evidence file', filters: [{ name: 'Markdown', extensions: ['md', 'markdown', 'txt'] }] });
    fireEvent.click(screen.getByRole('radio', { name: 'QA report' }));
    next = { path: 'C:\\site\\INTERNAL-TEST.md', text: internalTestFile };
    fireEvent.click(button('Choose a file…'));
    await screen.findByText('Loaded from INTERNAL-TEST.md. Edit it here and the edited text is what gets archived.');
    expect(checkedKind()).toBe('qa_report');
  });

  it('lets a role that holds only the handoff import archive packs alone', async () => {
    actAs('release_manager');
    await openDialog(planning);
    paste(qaReport(1, 'PASS', ''));
    expect(screen.getByText('QA report rows are inserted by another role. The write will be refused.')).toBeTruthy();
    fireEvent.click(button('Parse and preview'));
    expect(button('Archive').disabled).toBe(true);
    fireEvent.click(button('Use manual fields'));
    fireEvent.click(button('Back'));
    paste(handoffFile);
    fireEvent.click(button('Parse and preview'));
    expect(button('Archive').disabled).toBe(false);
    fireEvent.click(button('Archive'));
    expect(await screen.findByText('Release handoff v3 archived')).toBeTruthy();
    expect(demoState().releaseHandoffs.some((h) => h.project_id === planning.id && h.version === 3 && h.status === 'imported')).toBe(true);
  });

  it('parses a long paste after the screen says it is working, guessing its type first', async () => {
    await openDialog(planning);
    const notes = Array.from({ length: 2_000 }, (_, i) => `Checked the launch notes, paragraph ${i}, against the staging build.`);
    const long = `${handoffFile}\n\n## Notes\n\n${notes.join('\n\n')}\n`;
    expect(long.length).toBeGreaterThan(LARGE_TEXT_CHARS);
    paste(long);
    expect(checkedKind()).toBe('qa_report');
    fireEvent.click(button('Parse and preview'));
    expect(button('Parsing…').getAttribute('aria-busy')).toBe('true');
    expect((screen.getByLabelText('or paste it') as HTMLTextAreaElement).readOnly).toBe(true);
    expect(await screen.findByText('This will archive as release handoff v3, at status IMPORTED. Submitting it is a separate, deliberate act.')).toBeTruthy();
  });

  it('takes a long paste into the box itself, saying so before the box holds it, and leaves a short one to the browser', async () => {
    await openDialog(planning);
    const area = screen.getByLabelText('or paste it') as HTMLTextAreaElement;
    const long = `${qaReport(1, 'PASS', '')}\n${'| QA-1 | ADVISORY | Wrong total | open |\n'.repeat(3_000)}`;
    expect(long.length).toBeGreaterThan(LARGE_TEXT_CHARS);
    const paste = (text: string) => fireEvent.paste(area, { clipboardData: { getData: (type: string) => (type === 'text/plain' ? text : '') } });
    expect(paste('## Run 2')).toBe(true);
    expect(area.value).toBe('');
    area.value = 'Notes: ';
    area.setSelectionRange(7, 7);
    expect(paste(long)).toBe(false);
    const total = (7 + long.length).toLocaleString('en');
    expect(screen.getByRole('status').textContent).toBe(`Pasting ${total} characters…`);
    expect([area.value, area.readOnly, area.getAttribute('aria-busy')]).toEqual(['Notes: ', true, 'true']);
    expect(button('Parse and preview').disabled).toBe(true);
    expect(await screen.findByText(`${total} characters ready`)).toBeTruthy();
    expect([area.value, area.selectionStart, area.readOnly]).toEqual([`Notes: ${long}`, 7 + long.length, false]);
    expect(screen.queryByText(/typed while the paste came in/)).toBeNull();
  });

  it('refuses the keys typed while a long paste comes in, says so, and takes typing again once it is in', async () => {
    await openDialog(planning);
    const area = screen.getByLabelText('or paste it') as HTMLTextAreaElement;
    const long = `${qaReport(1, 'PASS', '')}\n${'| QA-1 | ADVISORY | Wrong total | open |\n'.repeat(3_000)}`;
    area.focus();
    fireEvent.paste(area, { clipboardData: { getData: (type: string) => (type === 'text/plain' ? long : '') } });
    expect(screen.getByText('Typing waits until the paste is in.')).toBeTruthy();
    // Each would change the text; moving the caret and copying stay free.
    const keys = [{ key: 'n' }, { key: 'Enter' }, { key: 'Backspace' }, { key: 'v', ctrlKey: true }, { key: 'ArrowLeft' }, { key: 'c', ctrlKey: true }];
    expect(keys.map((k) => fireEvent.keyDown(area, k))).toEqual([false, false, false, false, true, true]);
    const total = long.length.toLocaleString('en');
    expect(await screen.findByText(`${total} characters ready`)).toBeTruthy();
    expect(area.value).toBe(long);
    expect(screen.getByText('4 keys typed while the paste came in were not added.')).toBeTruthy();
    expect(screen.queryByText('Typing waits until the paste is in.')).toBeNull();

    // A key pressed while the page was still laying the paste out reaches the box only
    // after it is in: its press time, before that moment, gives it away.
    const late = new KeyboardEvent('keydown', { key: 'q', bubbles: true, cancelable: true });
    Object.defineProperty(late, 'timeStamp', { value: 1 });
    act(() => void area.dispatchEvent(late));
    expect(late.defaultPrevented).toBe(true);
    expect(screen.getByText('5 keys typed while the paste came in were not added.')).toBeTruthy();

    // Once it is in, typing is the box's own again, and the line has said its piece.
    expect(fireEvent.keyDown(area, { key: 'n' })).toBe(true);
    fireEvent.change(area, { target: { value: `${long}n` } });
    expect(await screen.findByText(`${(long.length + 1).toLocaleString('en')} characters ready`)).toBeTruthy();
    expect(screen.queryByText(/typed while the paste came in/)).toBeNull();
  });

  it('archives an internal test from its parse, stored with its items', async () => {
    await openDialog(planning);
    paste(internalTestFile);
    fireEvent.click(button('Parse and preview'));
    expect(screen.getByText('This will archive as internal test run 2.')).toBeTruthy();
    fireEvent.click(button('Archive'));
    expect(await screen.findByText('Internal test run 2 archived')).toBeTruthy();
    const row = demoState().internalTests.find((r) => r.project_id === planning.id && r.run_number === 2)!;
    expect(row.raw_markdown).toBe(internalTestFile);
    expect(row.commit_sha).toBe('a1b2c3d4e5f6');
  });
});

describe('EvidenceRoute', () => {
  it('shows a project’s archive: tiles, chips, the QA delta and the hand-over', async () => {
    actAs('release_manager');
    mountApp(`/evidence/${release.id}`, createDemoClient());
    expect(await screen.findByRole('heading', { name: 'Evidence archive' })).toBeTruthy();
    const qaLane = await screen.findByRole('region', { name: 'QA reports' });
    expect(within(qaLane).getByText('Open blockers 2 → 0')).toBeTruthy();
    expect(within(qaLane).getByText('First run — no delta.')).toBeTruthy();
    expect(screen.getByText('QA r2 PASS')).toBeTruthy();
    expect(screen.getByText('STAGE 6')).toBeTruthy();
    const pack = screen.getByRole('region', { name: 'Release handoffs' });
    fireEvent.click(within(pack).getByRole('button', { name: 'Accept the pack' }));
    expect(await screen.findByText('v1 — this cannot be undone.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    expect(await screen.findByText('Pack v1 accepted')).toBeTruthy();
    await waitFor(() => expect(within(screen.getByRole('region', { name: 'Release handoffs' })).getByText('ACCEPTED')).toBeTruthy());
  });

  it('holds the hand-over buttons and the import to the roles the policies name', async () => {
    actAs('dev');
    mountApp(`/evidence/${release.id}`, createDemoClient());
    const pack = await screen.findByRole('region', { name: 'Release handoffs' });
    expect((within(pack).getByRole('button', { name: 'Accept the pack' }) as HTMLButtonElement).disabled).toBe(true);
    expect(within(pack).getByText('The Release Manager or the owner accepts this pack.')).toBeTruthy();
    act(() => createDemoClient().demo.setActingRole('cm'));
    await waitFor(() => expect(button('Import evidence').disabled).toBe(true));
    expect(screen.getByText('Evidence is imported by Owner, Developer, QA, Release Manager, Contractor — your role reads the archive.')).toBeTruthy();
  });

  it('renders an archived project from its address, marked, without the archived toggle', async () => {
    mountApp(`/evidence/${archived.id}`, createDemoClient());
    expect(await screen.findByRole('heading', { name: 'Evidence archive' })).toBeTruthy();
    expect(screen.getAllByText('archived').length).toBeGreaterThan(0);
    const picker = screen.getByLabelText('Project') as HTMLSelectElement;
    expect(picker.value).toBe(archived.id);
    expect([...picker.options].map((o) => o.text)).toContain('Tidewater Gallery website · archived');
    expect(screen.queryByRole('button', { name: /archived \(/ })).toBeNull();
    expect(await screen.findByText('Nothing archived for this project')).toBeTruthy();
  });
});
