import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createMemoryHistory } from '@tanstack/react-router';
import { act, render, screen, waitFor } from '@testing-library/react';
import { Profiler } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { ToastProvider } from '@/components/ui/Toast';
import { SessionProvider } from '@/features/auth/session';
import { prepareBoard } from '@/features/pipeline/boardReads';
import { createDemoClient, resetDemoStore } from '@/lib/demo';
import { createAppRouter, RoutedApp } from './index';
import { PipelineScreen } from './screens';

beforeEach(resetDemoStore);

const boardDrawn = () => document.querySelector('[data-board-lanes] li') !== null;

describe('React commits of a navigation', () => {
  // The router's own store changes (the address it heads to, a match marked
  // fetching and settled, the load going idle) must not each draw the page:
  // every commit before the board is one more pass before its first frame.
  it.each(['/settings', '/guide', '/home'])('from %s to the board, with its script and reads at hand, is the one commit that draws it', async (start) => {
    const client = createDemoClient();
    const session = await client.auth.getSession();
    const queryClient = new QueryClient({ defaultOptions: { queries: { staleTime: 30_000, retry: false } } });
    const history = createMemoryHistory({ initialEntries: [start] });
    const router = createAppRouter({ history });
    // Counted as each commit lands, its changes already in the document.
    let commits = 0;
    let drawnAt: number | undefined;
    const onCommit = () => {
      commits += 1;
      if (drawnAt === undefined && boardDrawn()) drawnAt = commits;
    };
    render(
      <Profiler id="app" onRender={onCommit}>
        <QueryClientProvider client={queryClient}>
          <ToastProvider>
            <SessionProvider client={client} initial={session}>
              <RoutedApp router={router} />
            </SessionProvider>
          </ToastProvider>
        </QueryClientProvider>
      </Profiler>,
    );
    await waitFor(() => expect(router.state.status).toBe('idle'));
    await act(() => Promise.all([prepareBoard(queryClient, client, 'owner'), PipelineScreen.preload?.()]));
    await waitFor(() => expect(queryClient.isFetching()).toBe(0));

    expect(drawnAt).toBeUndefined();
    const before = commits;
    await act(async () => history.push('/pipeline'));
    await waitFor(() => expect(drawnAt).toBeDefined());
    expect(drawnAt! - before).toBe(1);
    await screen.findByText(/^The pipeline · /);
  });
});
