import { beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createDemoClient, DEMO_IDS, demoState, resetDemoStore } from '@/lib/demo';
import type { AuditLogQuery, PlimAuditLogRow } from '@/lib/supabase';
import { mountApp } from '@/test/mountApp';
import { AuditRow, EMPTY_UPDATE_DIFF, REDACTED_SENTENCE } from './AuditRow';
import { NOTHING_MATCHES } from './AuditRoute';
import { AUDITED_TABLE_NAMES, auditDestination, DIRECT_SESSION_LABEL, formatDiffValue } from './destination';

const UUID = '0f8fad5b-d9cb-469f-a165-70867728950e';

function logRow(over: Partial<PlimAuditLogRow> = {}): PlimAuditLogRow {
  return {
    id: 'a1',
    at: '2026-08-30T10:00:00Z',
    actor_id: UUID,
    actor_role: 'owner',
    actor_email: 'maya@tolvaran.example',
    action: 'update',
    table_name: 'projects',
    row_pk: 'p1',
    diff: { name: { old: 'Old', new: 'New' } },
    created_at: '2026-08-30T10:00:00Z',
    ...over,
  };
}

describe('formatDiffValue', () => {
  it.each<[string, unknown, string]>([
    ['null prints the dash, never the word', null, '—'],
    ['an absent value prints the dash', undefined, '—'],
    ['text prints unchanged', 'Kettle & Crumb', 'Kettle & Crumb'],
    ['a number prints as JSON', 4.05, '4.05'],
    ['false prints as JSON', false, 'false'],
    ['a list prints as JSON', ['Vite', 'Vitest'], '["Vite","Vitest"]'],
    ['160 characters stay whole', 'x'.repeat(160), 'x'.repeat(160)],
    ['200 characters are cut to 160 and an ellipsis', 'y'.repeat(200), `${'y'.repeat(160)}…`],
  ])('%s', (_name, value, text) => {
    expect(formatDiffValue(value)).toBe(text);
  });
});

describe('auditDestination', () => {
  it.each<[string, ReturnType<typeof auditDestination>]>([
    ['clients', { kind: 'record', route: '/clients/$clientId', id: 'k1' }],
    ['projects', { kind: 'record', route: '/projects/$projectId', id: 'k1' }],
    ['payments', { kind: 'screen', path: '/clients', label: 'Clients' }],
    ['change_orders', { kind: 'screen', path: '/clients', label: 'Clients' }],
    ['client_interactions', { kind: 'screen', path: '/clients', label: 'Clients' }],
    ['client_files', { kind: 'screen', path: '/clients', label: 'Clients' }],
    ['costs', { kind: 'screen', path: '/costs', label: 'Costs' }],
    ['exchange_rates', { kind: 'screen', path: '/costs', label: 'Costs' }],
    ['pricing_tiers', { kind: 'screen', path: '/reference', label: 'Pricing & Stack' }],
    ['tech_stack_categories', { kind: 'screen', path: '/reference', label: 'Pricing & Stack' }],
    ['doc_categories', { kind: 'screen', path: '/brain', label: 'Knowledge base' }],
    ['profiles', { kind: 'screen', path: '/team', label: 'Team' }],
    ['docs', null],
    ['briefs', null],
    ['qa_reports', null],
    ['a_table_long_gone', null],
  ])('%s', (table, destination) => {
    expect(auditDestination(table, 'k1')).toEqual(destination);
  });

  it('lists the table filter alphabetically', () => {
    expect(AUDITED_TABLE_NAMES).toEqual([...AUDITED_TABLE_NAMES].sort());
    expect(AUDITED_TABLE_NAMES).toContain('docs');
  });
});

describe('AuditRow', () => {
  it('opens a row to its actor, key, link and sorted diff; the actor button filters without toggling', () => {
    const onFilterActor = vi.fn();
    render(
      <ul>
        <AuditRow row={logRow({ diff: { stage: { old: 2, new: 3 }, name: { old: 'Old', new: 'New' } } })} onFilterActor={onFilterActor} />
      </ul>,
    );
    const line = screen.getByRole('button', { expanded: false });
    fireEvent.click(line);
    expect(line.getAttribute('aria-expanded')).toBe('true');
    expect(screen.getByRole('link', { name: 'Open the row' }).getAttribute('href')).toBe('#/projects/p1');
    const columns = [...document.querySelectorAll('li li')].map((li) => li.textContent);
    expect(columns).toEqual(['nameOld → New', 'stage2 → 3']);
    fireEvent.click(screen.getByRole('button', { name: 'maya@tolvaran.example' }));
    expect(onFilterActor).toHaveBeenCalledWith(UUID);
    expect(line.getAttribute('aria-expanded')).toBe('true');
  });

  it('shows no chevron for an empty update diff but still opens to its sentence', () => {
    const { container } = render(
      <ul>
        <AuditRow row={logRow({ diff: {} })} />
      </ul>,
    );
    expect(container.querySelector('svg.lucide-chevron-right')).toBeNull();
    fireEvent.click(screen.getByRole('button', { expanded: false }));
    expect(screen.getByText(EMPTY_UPDATE_DIFF)).toBeTruthy();
  });

  it('names a direct database session, offers it no filter, and never shows a redacted value', () => {
    render(
      <ul>
        <AuditRow
          defaultOpen
          onFilterActor={vi.fn()}
          row={logRow({ actor_id: null, actor_role: null, actor_email: null, table_name: 'docs', diff: { content: { redacted: true } } })}
        />
      </ul>,
    );
    expect(screen.getAllByText(DIRECT_SESSION_LABEL).length).toBeGreaterThan(0);
    expect(screen.queryByRole('button', { name: DIRECT_SESSION_LABEL })).toBeNull();
    expect(screen.getByText(REDACTED_SENTENCE)).toBeTruthy();
    expect(screen.queryByRole('link')).toBeNull();
  });

  it('strikes the dash on the old side of an insert and links a screen destination by its label', () => {
    render(
      <ul>
        <AuditRow defaultOpen row={logRow({ action: 'insert', table_name: 'costs', diff: { name: { old: null, new: 'Hosting' } } })} />
      </ul>,
    );
    expect(document.querySelector('s')?.textContent).toBe('—');
    expect(screen.getByRole('link', { name: 'Open Costs' }).getAttribute('href')).toBe('#/costs');
  });
});

function spiedClient() {
  const client = createDemoClient();
  const spy = vi.spyOn(client.db, 'listAuditLog');
  return { client, spy };
}

const queries = (spy: ReturnType<typeof spiedClient>['spy']) => spy.mock.calls.map((c) => c[0] as AuditLogQuery);
const logPanel = () => screen.getByRole('heading', { name: 'Log' }).closest('section')!;
// Fifty rows and more render slowly on a loaded machine.
function seedLog(count: number, at: (i: number) => string = (i) => new Date(Date.UTC(2026, 7, 1) + i * 60_000).toISOString()) {
  const rows = Array.from({ length: count }, (_, i) =>
    logRow({ id: `row-${String(i).padStart(3, '0')}`, at: at(i), created_at: at(i), row_pk: `pk-${i}` }),
  );
  demoState().auditLog.splice(0, demoState().auditLog.length, ...rows);
}

describe('the audit screen on the demo store', () => {
  beforeEach(() => resetDemoStore());

  it.each<[string, string, AuditLogQuery]>([
    ['drops a 35-character actor, the purge action and an upper-case table', `?actor=${UUID.slice(1)}&action=purge&table=Docs`, { limit: 50 }],
    ['keeps a well-shaped table that is no longer audited', '?table=retired_table', { table: 'retired_table', limit: 50 }],
    ['applies all three well-shaped filters', `?table=projects&action=update&actor=${UUID}`, { table: 'projects', action: 'update', actorId: UUID, limit: 50 }],
  ])('%s', async (_name, search, query) => {
    const { client, spy } = spiedClient();
    mountApp(`/audit${search}`, client);
    await screen.findByRole('heading', { name: 'Log' });
    await waitFor(() => expect(spy).toHaveBeenCalled());
    expect(queries(spy)).toEqual([query]);
  });

  it('lists the seeded log newest first, and a half-typed actor id puts the applied one back without a query', async () => {
    const { client, spy } = spiedClient();
    mountApp('/audit', client);
    await waitFor(() => expect(within(logPanel()).getAllByRole('button', { expanded: false }).length).toBe(demoState().auditLog.length));
    const field = screen.getByLabelText('Actor id') as HTMLInputElement;
    fireEvent.change(field, { target: { value: 'abc' } });
    fireEvent.blur(field);
    expect(field.value).toBe('');
    await act(async () => new Promise((r) => setTimeout(r, 20)));
    expect(spy).toHaveBeenCalledTimes(1);
  });

  it('applies a well-shaped actor id on leaving the field, and Clear filters empties the address', async () => {
    const { client, spy } = spiedClient();
    const { router } = mountApp('/audit', client);
    await screen.findByRole('heading', { name: 'Log' });
    const field = screen.getByLabelText('Actor id') as HTMLInputElement;
    fireEvent.change(field, { target: { value: DEMO_IDS.cmProfile } });
    fireEvent.blur(field);
    await waitFor(() => expect(router.state.location.search).toEqual({ actor: DEMO_IDS.cmProfile }));
    await waitFor(() => expect(queries(spy).at(-1)).toEqual({ actorId: DEMO_IDS.cmProfile, limit: 50 }));
    fireEvent.click((await screen.findAllByRole('button', { name: 'Clear filters' }))[0]!);
    await waitFor(() => expect(router.state.location.search).toEqual({}));
    // The address moves first; the screen follows once the navigation is drawn.
    await waitFor(() => expect(field.value).toBe(''));
  });

  it('shows the filtered empty state with its own Clear filters', async () => {
    const { client } = spiedClient();
    mountApp('/audit?table=retired_table', client);
    await screen.findByText(NOTHING_MATCHES);
    expect(within(logPanel()).getByRole('button', { name: 'Clear filters' })).toBeTruthy();
  });

  it.each<[string, number, number]>([
    ['exactly 50 rows: Load more brings nothing and goes', 50, 50],
    ['51 rows: Load more brings the one left', 51, 51],
  ])('%s', async (_name, count, total) => {
    seedLog(count);
    const { client, spy } = spiedClient();
    mountApp('/audit', client);
    const more = await screen.findByRole('button', { name: 'Load more' });
    expect(within(logPanel()).getAllByRole('button', { expanded: false })).toHaveLength(50);
    fireEvent.click(more);
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Load more' })).toBeNull());
    expect(within(logPanel()).getAllByRole('button', { expanded: false })).toHaveLength(total);
    expect(queries(spy)[1]?.before).toEqual({ at: demoState().auditLog[count - 50]!.at, id: demoState().auditLog[count - 50]!.id });
  });

  it('pages through rows that share one timestamp without repeating or losing any', async () => {
    seedLog(120, () => '2026-08-01T00:00:00Z');
    const { client } = spiedClient();
    mountApp('/audit', client);
    fireEvent.click(await screen.findByRole('button', { name: 'Load more' }));
    await waitFor(() => expect(within(logPanel()).getAllByRole('button', { expanded: false })).toHaveLength(100));
    fireEvent.click(screen.getByRole('button', { name: 'Load more' }));
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Load more' })).toBeNull());
    const keys = within(logPanel())
      .getAllByRole('button', { expanded: false })
      .map((b) => b.textContent);
    expect(keys).toHaveLength(120);
    expect(logPanel().querySelector('h3 + span')?.textContent).toBe('120');
  });

  it('keeps the loaded rows and the button when a further page fails, and says why', async () => {
    seedLog(60);
    const { client, spy } = spiedClient();
    mountApp('/audit', client);
    const more = await screen.findByRole('button', { name: 'Load more' });
    spy.mockRejectedValueOnce(new Error('The connection dropped.'));
    fireEvent.click(more);
    expect((await screen.findByRole('alert')).textContent).toBe('The next page could not be read. The connection dropped.');
    expect(within(logPanel()).getAllByRole('button', { expanded: false })).toHaveLength(50);
    fireEvent.click(screen.getByRole('button', { name: 'Load more' }));
    await waitFor(() => expect(within(logPanel()).getAllByRole('button', { expanded: false })).toHaveLength(60));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('puts a failed first page behind the read gate with a retry, never the empty state', async () => {
    const { client, spy } = spiedClient();
    spy.mockRejectedValue(new Error('permission denied for table plim_audit_log'));
    const { QueryClient } = await import('@tanstack/react-query');
    mountApp('/audit', client, new QueryClient({ defaultOptions: { queries: { retry: false } } }));
    await screen.findByText('That could not be read');
    expect(screen.getByText('permission denied for table plim_audit_log')).toBeTruthy();
    expect(screen.queryByText('Nothing recorded')).toBeNull();
    spy.mockRestore();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await waitFor(() => expect(within(logPanel()).getAllByRole('button', { expanded: false }).length).toBeGreaterThan(0));
  });
});
