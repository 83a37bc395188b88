import { QueryClient } from '@tanstack/react-query';
import { createMemoryHistory } from '@tanstack/react-router';
import { act, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { prepareBoard } from '@/features/pipeline/boardReads';
import { createDemoClient, resetDemoStore } from '@/lib/demo';
import { mountCountingCommits } from '@/test/countedApp';
import { createAppRouter } from './index';
import { PipelineScreen } from './screens';

beforeEach(resetDemoStore);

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
    const app = mountCountingCommits(router, client, queryClient, session);
    await waitFor(() => expect(router.state.status).toBe('idle'));
    await act(() => Promise.all([prepareBoard(queryClient, client, 'owner'), PipelineScreen.preload?.()]));
    await waitFor(() => expect(queryClient.isFetching()).toBe(0));

    expect(app.boardDrawnAt()).toBeUndefined();
    const before = app.commits();
    await act(async () => history.push('/pipeline'));
    await waitFor(() => expect(app.boardDrawnAt()).toBeDefined());
    expect(app.boardDrawnAt()! - before).toBe(1);
    await screen.findByText(/^The pipeline · /);
  });
});
