import { QueryClient } from '@tanstack/react-query';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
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
});
