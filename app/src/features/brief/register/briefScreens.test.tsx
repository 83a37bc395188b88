import { QueryClient } from '@tanstack/react-query';
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { DEMO_IDS as ID, createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import { mountApp } from '@/test/mountApp';
import { briefsStats, loadBriefIndex } from './briefIndex';

const client = createDemoClient();
beforeEach(() => resetDemoStore());

describe('brief index', () => {
  it('splits live and archived work; a project whose every brief is amended is startable', async () => {
    const s = demoState();
    s.briefs = s.briefs.map((b, i) => (i === 0 ? { ...b, status: 'amended' } : b));
    const index = await loadBriefIndex(client);
    expect(index.entries.every((e) => e.project.status !== 'archived')).toBe(true);
    expect(index.archivedEntries).toHaveLength(1);
    expect(index.startable.map((p) => p.id)).toEqual([s.briefs[0].project_id]);
  });

  it('a draft whose only stored finding is R8 awaits signature; R1 and R8 does not', () => {
    const project = demoState().projects[0];
    const brief = { ...demoState().briefs[0], status: 'draft' as const, created_at: '2026-08-01T00:00:00.000Z' };
    const stats = briefsStats(
      [
        { brief: { ...brief, lint_findings: [{ ruleId: 'R8' }] }, project },
        { brief: { ...brief, id: 'x', lint_findings: [{ ruleId: 'R1' }, { ruleId: 'R8' }] }, project },
      ],
      Date.parse('2026-08-11T12:00:00.000Z'),
    );
    expect(stats).toMatchObject({ drafts: 2, awaitingSignature: 1, oldestDraft: { days: 10, name: project.name } });
  });
});

describe('brief screens', () => {
  it('the register shows the figures and the archived disclosure', async () => {
    mountApp('/briefs', client, new QueryClient());
    expect((await screen.findByTestId('briefs-count')).textContent).toBe('3 briefs · 1 archived');
    fireEvent.click(screen.getByRole('button', { name: 'Show archived (1)' }));
    expect(within(screen.getByRole('table', { name: 'Briefs' })).getByText('archived')).toBeTruthy();
  });

  it('offers the owner Delete draft on draft rows only, and its confirmation deletes the draft', async () => {
    const s = demoState();
    s.briefs = s.briefs.map((b, i) => (i === 0 ? { ...b, status: 'amended' } : b));
    s.briefs.push({ ...s.briefs[0], id: 'draft-1', version: '1.1', status: 'draft', updated_at: '2027-01-01T00:00:00.000Z' });
    mountApp('/briefs', client, new QueryClient());
    const buttons = await screen.findAllByRole('button', { name: 'Delete draft' });
    expect(buttons).toHaveLength(1);

    fireEvent.click(buttons[0]);
    const dialog = await screen.findByRole('dialog', { name: 'Delete draft v1.1' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete draft' }));
    expect(await screen.findByText(/^Deleted /)).toBeTruthy();
    expect(demoState().briefs.some((b) => b.id === 'draft-1')).toBe(false);
    await waitFor(() => expect(screen.queryAllByRole('button', { name: 'Delete draft' })).toHaveLength(0));
    expect(dialog.hasAttribute('open')).toBe(false);
  });

  it('a new project starts a v1.0 draft in the editor, which reads every version it opens', async () => {
    const { router } = mountApp('/briefs/new', client, new QueryClient());
    fireEvent.click(await screen.findByRole('radio', { name: 'A new project' }));
    fireEvent.change(screen.getByLabelText(/^Client/), { target: { value: 'Harbour Lane' } });
    fireEvent.change(screen.getByLabelText(/^Project/), { target: { value: 'Website' } });
    fireEvent.click(screen.getByRole('button', { name: 'Start the brief' }));
    await waitFor(() => expect(router.state.location.pathname).toMatch(/^\/briefs\/[0-9a-f-]{36}$/));
    expect(await screen.findByRole('heading', { name: /§1 · Client & business/ })).toBeTruthy();
    expect(demoState().briefs.some((b) => b.version === '1.0' && b.status === 'draft')).toBe(true);
  });

  it('Enter in a name starts the brief once both names are given, and not before', async () => {
    const { router } = mountApp('/briefs/new', client, new QueryClient());
    fireEvent.click(await screen.findByRole('radio', { name: 'A new project' }));
    const before = demoState().briefs.length;
    fireEvent.change(screen.getByLabelText(/^Client/), { target: { value: 'Harbour Lane' } });
    fireEvent.keyDown(screen.getByLabelText(/^Client/), { key: 'Enter' });
    await act(async () => {});
    expect(demoState().briefs).toHaveLength(before);
    fireEvent.change(screen.getByLabelText(/^Project/), { target: { value: 'Website' } });
    fireEvent.keyDown(screen.getByLabelText(/^Project/), { key: 'Enter' });
    await waitFor(() => expect(router.state.location.pathname).toMatch(/^\/briefs\/[0-9a-f-]{36}$/));
    expect(demoState().briefs).toHaveLength(before + 1);
  });
});

// A stored version is shown as the app prints it when it reads as one, and as
// it is when it does not; either way the screen around it keeps working.
describe('a stored brief version the screens did not write', () => {
  const storeVersion = (version: string) => {
    const s = demoState();
    s.briefs = s.briefs.map((b) => (b.id === ID.briefPlanning ? { ...b, version } : b));
    return s;
  };

  it.each([
    ['1.01', 'v1.1'],
    ['abc', 'abc'],
  ])('the register shows %j as %j', async (stored, shown) => {
    storeVersion(stored);
    mountApp('/briefs', client, new QueryClient());
    const table = await screen.findByRole('table', { name: 'Briefs' });
    expect(within(table).getByText(shown)).toBeTruthy();
    expect(screen.getByTestId('briefs-count').textContent).toBe('3 briefs · 1 archived');
  });

  it.each([
    ['1.01', 'v1.1', 'Create v1.2', null],
    ['abc', 'abc', 'Create', 'Not a brief version: "abc". Expected MAJOR.MINOR, e.g. 1.0 or v1.2.'],
  ])('the editor shows %j as %j, and its amendment offers %j', async (stored, shown, create, problem) => {
    const s = storeVersion(stored);
    const signed = s.briefs.find((b) => b.id === ID.briefPlanning)!;
    s.briefs.push({ ...signed, id: 'older-version', version: '0.9', status: 'amended', updated_at: '2026-08-01T00:00:00.000Z' });
    s.briefAmendments.push({
      id: 'amendment-1',
      project_id: signed.project_id,
      brief_id: signed.id,
      from_version: '0.9',
      to_version: stored,
      bump: 'minor',
      changes: [{ field_id: 'client.approver', section: 1, old: '', new: 'Tamar Levin' }],
      reason: 'The client named the approver.',
      impact: 'none',
      cm_initials: 'CM',
      created_by: null,
      created_at: '2026-08-14T09:00:00.000Z',
    });
    mountApp(`/briefs/${ID.briefPlanning}`, client, new QueryClient());

    const current = await waitFor(() => {
      const found = document.querySelector('ol[aria-label="Versions"] [aria-current="true"]');
      expect(found).not.toBeNull();
      return found!;
    });
    expect(current.textContent).toBe(shown);
    expect((await screen.findAllByText(`v0.9 → ${shown}`)).length).toBeGreaterThan(0);
    // The header's facts, outside the strip and the dialogs.
    expect(screen.getAllByText(shown).some((el) => el.closest('ol, dialog') === null)).toBe(true);

    for (const button of screen.getAllByRole('button', { name: 'Amend' })) fireEvent.click(button);
    const dialog = await screen.findByRole('dialog', { name: `Amend ${shown}` });
    const createButton = within(dialog).getByRole('button', { name: create });
    if (problem === null) {
      expect(within(dialog).getByText(`${shown} → ${create.replace('Create ', '')}`)).toBeTruthy();
    } else {
      expect(within(dialog).getByText(problem)).toBeTruthy();
      fireEvent.change(within(dialog).getByLabelText(/^Field/), { target: { value: 'client.approver' } });
      fireEvent.change(within(dialog).getByLabelText(/^Is now/), { target: { value: 'Dana' } });
      fireEvent.change(within(dialog).getByLabelText(/^Why/), { target: { value: 'The client changed it.' } });
      fireEvent.change(within(dialog).getByLabelText(/^Impact/), { target: { value: 'none' } });
      fireEvent.change(within(dialog).getByLabelText(/^Your initials/), { target: { value: 'CM' } });
      expect(createButton).toHaveProperty('disabled', true);
    }
  });

  // Every dialog of the editor is drawn with the version in its title, open or
  // not, so one that printed it with the strict reader would take the editor down.
  const dialogTitles = () => [...document.querySelectorAll('dialog h2')].map((h) => h.textContent);
  it.each([
    ['1.01', 'draft', 'v1.1', ['Sign the brief — v1.1', 'Amend v1.1', 'Delete draft v1.1']],
    ['abc', 'draft', 'abc', ['Sign the brief — abc', 'Amend abc', 'Delete draft abc']],
    ['1.01', 'signed', 'v1.1', ['Amend v1.1', 'Export pack — v1.1']],
    ['abc', 'signed', 'abc', ['Amend abc', 'Export pack — abc']],
  ] as const)('the editor of a %s %s titles its dialogs with %j', async (stored, status, shown, titles) => {
    const s = storeVersion(stored);
    s.briefs = s.briefs.map((b) => (b.id === ID.briefPlanning ? { ...b, status } : b));
    mountApp(`/briefs/${ID.briefPlanning}`, client, new QueryClient());
    await waitFor(() => expect(dialogTitles()).toEqual(expect.arrayContaining([...titles])));
    if (status === 'signed') {
      for (const button of await screen.findAllByRole('button', { name: 'Export pack' })) fireEvent.click(button);
      expect(await screen.findByRole('dialog', { name: `Export pack — ${shown}` })).toBeTruthy();
    } else {
      for (const button of await screen.findAllByRole('button', { name: 'Delete draft…' })) fireEvent.click(button);
      expect(await screen.findByRole('dialog', { name: `Delete draft ${shown}` })).toBeTruthy();
    }
  });
});
