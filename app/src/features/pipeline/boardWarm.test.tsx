import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { dataKeys } from '@/lib/data';
import { createDemoClient, resetDemoStore } from '@/lib/demo';
import { mountApp } from '@/test/mountApp';
import type { AppRoleName, StageTransitionRow, TolvaranClient } from '@/lib/supabase';
import { prepareBoard } from './boardReads';
import { firstBoard } from './firstLayout';
import { HISTORY_SLICE, useProjectHistories } from './useProjectHistories';

beforeEach(resetDemoStore);

describe('prepareBoard', () => {
  it.each<{ role: AppRoleName; ledger: boolean; contracts: boolean }>([
    { role: 'owner', ledger: true, contracts: true },
    { role: 'dev', ledger: false, contracts: false },
  ])('reads what the $role board renders first, and nothing its role may not read', async ({ role, ledger, contracts }) => {
    const queryClient = new QueryClient();
    await prepareBoard(queryClient, createDemoClient(), role);
    const projects = queryClient.getQueryData<readonly { id: string }[]>(dataKeys.projects.list());
    expect(projects?.length).toBeGreaterThan(0);
    expect(queryClient.getQueryData(dataKeys.profiles.list())).toBeUndefined();
    expect(queryClient.getQueryData(dataKeys.payments.list()) !== undefined).toBe(ledger);
    expect(queryClient.getQueryData(dataKeys.agreements.contracts('client')) !== undefined).toBe(contracts);
    // The lanes are laid out for exactly the list the board will render.
    const board = firstBoard(projects as never);
    expect(firstBoard(projects as never)).toBe(board);
  });

  it('keeps answers already in the cache and fresh', async () => {
    const queryClient = new QueryClient({ defaultOptions: { queries: { staleTime: 30_000 } } });
    const client = createDemoClient();
    const listProjects = vi.spyOn(client.db, 'listProjects');
    await prepareBoard(queryClient, client, 'owner');
    await prepareBoard(queryClient, client, 'owner');
    expect(listProjects).toHaveBeenCalledTimes(1);
  });
});

describe('a visit to the board from a warm cache', () => {
  /** What the page shows in the first commit that draws the board, read before any later commit lands. */
  function firstBoardCommit() {
    let seen: { lanes: number; carded: number; active: string | null; marked: string | null } | undefined;
    const observer = new MutationObserver(() => {
      if (seen !== undefined) return;
      const lanes = [...document.querySelectorAll('[data-board-lanes] section')];
      if (lanes.length === 0) return;
      const tile = [...document.querySelectorAll('header div')].find((d) => d.textContent === 'Active');
      seen = {
        lanes: lanes.length,
        carded: lanes.filter((lane) => lane.querySelector('li, p')).length,
        active: tile?.nextElementSibling?.textContent ?? null,
        marked: document.querySelector('nav[aria-label="Main"] a[aria-current="page"]')?.textContent ?? null,
      };
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    return { seen: () => seen, stop: () => observer.disconnect() };
  }

  it('draws every lane, the numbered tiles and the rail mark in the commit that first shows the board', async () => {
    const client = createDemoClient();
    const queryClient = new QueryClient({ defaultOptions: { queries: { staleTime: 30_000, retry: false } } });
    const { router } = mountApp('/guide', client, queryClient);
    await screen.findByRole('heading', { level: 1, name: 'How to use' });
    await act(() => prepareBoard(queryClient, client, 'owner'));
    const projects = queryClient.getQueryData<readonly { status: string }[]>(dataKeys.projects.list())!;
    const first = firstBoardCommit();
    await act(() => router.navigate({ to: '/pipeline' }));
    await waitFor(() => expect(first.seen()).toBeDefined());
    first.stop();
    expect(first.seen()).toEqual({
      lanes: 7,
      carded: 7,
      active: String(projects.filter((p) => p.status !== 'archived').length),
      marked: 'Pipeline',
    });
  });
});

function historyRow(projectId: string): StageTransitionRow {
  return {
    id: `t-${projectId}`,
    project_id: projectId,
    from_stage: 0,
    to_stage: 1,
    actor_id: null,
    actor_role: 'cm',
    note: null,
    evidence: {},
    created_at: '2026-01-01T00:00:00Z',
  } as StageTransitionRow;
}

describe('useProjectHistories', () => {
  it('reads each project once under its shared key, past one slice of observers, and leaves out a failed read', async () => {
    const ids = Array.from({ length: HISTORY_SLICE * 2 + 3 }, (_, i) => `p${i}`);
    const listTransitions = vi.fn(async (id: string) => {
      if (id === 'p7') throw new Error('refused');
      return [historyRow(id)];
    });
    const client = { mode: 'live', db: { listTransitions } } as unknown as TolvaranClient;
    const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={queryClient}>{children}</QueryClientProvider>;
    const { result, unmount } = renderHook(() => useProjectHistories(client, ids), { wrapper });
    await waitFor(() => expect(result.current.size).toBe(ids.length - 1));
    expect(listTransitions).toHaveBeenCalledTimes(ids.length);
    expect(result.current.has('p7')).toBe(false);
    expect(result.current.get('p300')?.[0]?.project_id).toBe('p300');
    expect(queryClient.getQueryData(dataKeys.stage.transitions('p300'))).toEqual([historyRow('p300')]);
    // Gone with the board: no observer is left holding the reads.
    unmount();
    await act(async () => {});
    expect(queryClient.getQueryCache().find({ queryKey: dataKeys.stage.transitions('p0') })?.getObserversCount()).toBe(0);
  });
});
