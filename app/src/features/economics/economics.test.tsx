import { beforeEach, describe, expect, it, vi } from 'vitest';
import { QueryClient } from '@tanstack/react-query';
import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createDemoClient, resetDemoStore } from '@/lib/demo';
import { HONEST_LIMITS } from '@/lib/economics';
import type { ProjectRow, SessionMetricsRow, StageTransitionRow } from '@/lib/supabase';
import { dataProviders } from '@/test/dataProviders';
import { mountApp } from '@/test/mountApp';
import { assembleEconomics, economicsHeaderStats, type WorkspaceEconomicsInputs } from './derive';
import { EconomicsRoute, EconomicsScreenView } from './EconomicsRoute';

beforeEach(() => {
  resetDemoStore();
  vi.restoreAllMocks();
});

const NOW = new Date('2026-09-01T12:00:00Z');

const project = (id: string, over: Partial<ProjectRow> = {}): ProjectRow =>
  ({ id, name: `Project ${id}`, stage: 3, status: 'active', deadline: null, launched_at: null, client_monthly_price: null, ...over }) as ProjectRow;

const transition = (project_id: string, from_stage: number, to_stage: number, created_at: string): StageTransitionRow =>
  ({ id: `${project_id}-${created_at}`, project_id, from_stage, to_stage, note: from_stage > to_stage ? 'Back' : null, created_at, actor_role: 'dev' }) as StageTransitionRow;

const metrics = (project_id: string): SessionMetricsRow =>
  ({
    id: `m-${project_id}`,
    project_id,
    session_count: 2,
    prompt_count: 5,
    touchpoint_count: 2,
    claude_seconds: 3600,
    human_seconds: 600,
    tokens_input: 1000,
    tokens_output: 100,
    tokens_by_model: {},
    window_start: '2026-08-01T00:00:00Z',
    window_end: '2026-08-02T00:00:00Z',
  }) as SessionMetricsRow;

const inputs = (over: Partial<WorkspaceEconomicsInputs>): WorkspaceEconomicsInputs => ({
  projects: [],
  transitions: [],
  qaReports: [],
  briefs: [],
  metrics: [],
  ...over,
});

describe('header stats', () => {
  it.each<[string, WorkspaceEconomicsInputs, ReturnType<typeof economicsHeaderStats>]>([
    ['no projects: a dash for the rework rate, never 0 %', inputs({}), { projectCount: 0, sessionsLogged: 0, reworkRate: null, retainersAtRisk: 0 }],
    [
      'one of three bounced, one billed project on hold, windows counted across projects',
      inputs({
        projects: [project('a'), project('b', { status: 'on_hold', client_monthly_price: 900 }), project('c', { status: 'on_hold', client_monthly_price: 0 })],
        transitions: [transition('a', 4, 3, '2026-08-02T00:00:00Z'), transition('b', 1, 2, '2026-08-02T00:00:00Z')],
        metrics: [metrics('a'), metrics('a'), metrics('c'), metrics('elsewhere')],
      }),
      { projectCount: 3, sessionsLogged: 3, reworkRate: 33, retainersAtRisk: 1 },
    ],
  ])('%s', (_label, given, expected) => {
    expect(economicsHeaderStats(assembleEconomics(given, NOW), NOW)).toEqual(expected);
  });

  it('with client rows supplied, counts the clients whose current retainer month is overdue, not the projects on hold', () => {
    const mid = new Date('2026-09-15T12:00:00Z');
    const retained = (id: string, retainer_due_day: number) => ({ id, stage: 'launched', monthly_retainer: 900, retainer_due_day, launched_date: '2026-01-10' });
    const data = assembleEconomics(
      inputs({
        projects: [project('b', { status: 'on_hold', client_monthly_price: 900 }), project('c', { status: 'on_hold', client_monthly_price: 500 })],
        clients: [retained('late', 5), retained('paid', 5), retained('not-due', 28), { ...retained('lead', 5), stage: 'lead' }],
        retainerPayments: [{ client_id: 'paid', period_month: '2026-09-01', kind: 'retainer', status: 'paid' }],
      }),
      mid,
    );
    expect(economicsHeaderStats(data, mid).retainersAtRisk).toBe(1);
  });

  it('matches each project to its own rows and no brief rows to a null brief health', () => {
    const data = assembleEconomics(
      inputs({ projects: [project('a', { deadline: '2026-08-31' }), project('b')], metrics: [metrics('b')], transitions: [transition('a', 0, 1, '2026-08-30T12:00:00Z')] }),
      NOW,
    );
    const [a, b] = data.projects;
    expect(a!.economics).toMatchObject({ briefHealth: null, sessions: { rowCount: 0 }, cycle: { transitionCount: 1, totalMs: 2 * 86_400_000 } });
    expect(a!.deadline).toMatchObject({ late: true, deltaDays: 1, launched: false });
    expect(b!.economics.sessions.rowCount).toBe(1);
    expect(data.rollup.claudeSeconds.count).toBe(1);
  });
});

describe('EconomicsScreenView', () => {
  it('shows the empty state and a dashed rework rate without projects', () => {
    render(<EconomicsScreenView role="owner" data={assembleEconomics(inputs({}), NOW)} now={NOW} />);
    expect(screen.getByText('Nothing to measure yet')).toBeTruthy();
    const tile = screen.getByText('Rework rate').parentElement!;
    expect(within(tile).getByText('—')).toBeTruthy();
    expect(screen.getByText(HONEST_LIMITS[4]!)).toBeTruthy();
  });

  it('renders nothing for a role without the economics view', () => {
    const { container } = render(<EconomicsScreenView role="dev" data={assembleEconomics(inputs({}), NOW)} now={NOW} />);
    expect(container.innerHTML).toBe('');
  });
});

describe('EconomicsRoute', () => {
  it('reads nothing for a role without the economics view', async () => {
    const client = createDemoClient();
    client.demo.setActingRole('dev');
    const read = vi.spyOn(client.db, 'listSessionMetrics');
    const projects = vi.spyOn(client.db, 'listProjects');
    render(<EconomicsRoute />, { wrapper: dataProviders(client) });
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(screen.queryByText('Margin and burn')).toBeNull();
    expect(screen.queryByText('Reading the ledger…')).toBeNull();
    expect(read).not.toHaveBeenCalled();
    expect(projects).not.toHaveBeenCalled();
  });

  it('retries only the listing that failed, then draws a card per project with its figures', async () => {
    const client = createDemoClient();
    const qa = vi.spyOn(client.db, 'listAllQaReports').mockRejectedValueOnce(new Error('The QA archive is unreachable.'));
    const metricsRead = vi.spyOn(client.db, 'listSessionMetrics');
    mountApp('/economics', client, new QueryClient({ defaultOptions: { queries: { retry: false } } }));
    expect(await screen.findByText('The QA archive is unreachable.')).toBeTruthy();
    const metricsCalls = metricsRead.mock.calls.length;
    await userEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(await screen.findByText('Margin and burn')).toBeTruthy();
    expect(qa).toHaveBeenCalledTimes(2);
    expect(metricsRead).toHaveBeenCalledTimes(metricsCalls);
    const card = await screen.findByRole('region', { name: 'Olive Row Bistro website' });
    expect(within(card).getByText('Open project')).toBeTruthy();
    expect(within(card).getByText('Claude-hours')).toBeTruthy();
    expect(screen.getAllByText('Workspace burn').length).toBeGreaterThan(0);
  });
});
