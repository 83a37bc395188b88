import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { dataKeys } from '@/lib/data';
import { fakeClient, profileRow, sessionFor } from '@/test/fakeClient';
import { usePaletteScope } from './usePaletteScope';

const fake = fakeClient({ session: sessionFor('owner') });
vi.mock('@/features/auth/session', () => ({ useSession: () => ({ client: fake.client, session: sessionFor('owner') }) }));
vi.mock('@tanstack/react-router', async (original) => ({
  ...(await original<typeof import('@tanstack/react-router')>()),
  useRouterState: ({ select }: { select: (state: { matches: never[] }) => unknown }) => select({ matches: [] }),
}));

describe('the palette scope', () => {
  it('is not drawn again while closed when a screen reads a key it holds, and lists it once open', async () => {
    const queryClient = new QueryClient();
    const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={queryClient}>{children}</QueryClientProvider>;
    let renders = 0;
    const { result, rerender } = renderHook(
      ({ open }: { open: boolean }) => {
        renders += 1;
        return usePaletteScope(open);
      },
      { wrapper, initialProps: { open: false } },
    );
    const closed = renders;
    // The board reads the people and the projects under the palette's keys: fetching, then answered.
    await act(async () => {
      await Promise.all([
        queryClient.fetchQuery({ queryKey: dataKeys.profiles.list(), queryFn: async () => [profileRow('u2', 'qa', { display_name: 'Noa' })] }),
        queryClient.fetchQuery({ queryKey: dataKeys.projects.list(), queryFn: async () => [] }),
      ]);
      // The cache tells its listeners on the next task.
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(renders).toBe(closed);

    rerender({ open: true });
    await waitFor(() => expect(result.current.team.map((member) => member.name)).toEqual(['Noa']));
  });
});
