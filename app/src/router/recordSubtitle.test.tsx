import { QueryClient, QueryClientProvider, useQuery } from '@tanstack/react-query';
import { act, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { dataKeys } from '@/lib/data/keys';
import { useRecordSubtitle } from './AppShell';

// The frame names the record the screen below has read. Here the frame sits
// above a screen that reads the same key, as in the app: the screen's
// re-read after a write must still find its reader.
function Screen({ queryKey, read }: { queryKey: readonly unknown[]; read: () => Promise<unknown> }) {
  const q = useQuery({ queryKey, queryFn: read });
  return <p>{q.status}</p>;
}

function Frame({ pathname, children }: { pathname: string; children: React.ReactNode }) {
  return (
    <>
      <h1>{useRecordSubtitle(pathname) ?? 'none'}</h1>
      {children}
    </>
  );
}

describe('the frame’s record subtitle', () => {
  it.each([
    { pathname: '/projects/p1', queryKey: dataKeys.projects.detail('p1'), rows: [{ name: 'Harbour site' }, { name: 'Harbour ordering site' }] },
    { pathname: '/clients/c1', queryKey: dataKeys.clients.detail('c1'), rows: [{ business_name: 'Harbour' }, { business_name: 'Harbour Bakery' }] },
  ])('follows $pathname’s row and leaves the screen its own re-read', async ({ pathname, queryKey, rows }) => {
    const read = vi.fn().mockResolvedValueOnce(rows[0]).mockResolvedValueOnce(rows[1]);
    const qc = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    render(
      <QueryClientProvider client={qc}>
        <Frame pathname={pathname}>
          <Screen queryKey={queryKey} read={read} />
        </Frame>
      </QueryClientProvider>,
    );
    const [first, second] = rows.map((r) => ('name' in r ? r.name : r.business_name));
    await screen.findByRole('heading', { name: first });
    await act(() => qc.invalidateQueries({ queryKey }));
    expect(read).toHaveBeenCalledTimes(2);
    await waitFor(() => expect(screen.getByRole('heading').textContent).toBe(second));
    expect(screen.getByText('success')).toBeTruthy();
  });
});
