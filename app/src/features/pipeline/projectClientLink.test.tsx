import { beforeEach, describe, expect, it } from 'vitest';
import { QueryClient } from '@tanstack/react-query';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import { mountApp } from '@/test/mountApp';

beforeEach(() => resetDemoStore());

const READ_FAILED = 'That could not be read';
const picker = () => screen.queryByLabelText('Client', { selector: 'select' }) as HTMLSelectElement | null;
const settledPicker = () => {
  const p = picker();
  return p && !p.disabled ? p : null;
};

// The header re-reads the project after the link is written; the page must
// come back with the new link, never the read gate's failure.
describe('the project header’s Client control', () => {
  it.each([
    { what: 'links a build to a client row', projectId: ID.projectRelease, pick: ID.clientDelivery, link: 'Kettle & Crumb', text: null },
    { what: 'unlinks a build from its client row', projectId: ID.projectReview, pick: '', link: null, text: 'Olive Row Bistro' },
  ])('$what and stays on the project', async ({ projectId, pick, link, text }) => {
    const client = createDemoClient();
    client.demo.setActingRole('cm');
    // No retry: the re-read after the write must succeed the first time, not on a second try.
    mountApp(`/projects/${projectId}`, client, new QueryClient({ defaultOptions: { queries: { retry: false } } }));
    const name = demoState().projects.find((p) => p.id === projectId)!.name;
    fireEvent.change(await waitFor(() => settledPicker() ?? Promise.reject(new Error('the picker is not ready'))), { target: { value: pick } });
    await waitFor(() => expect(demoState().projects.find((p) => p.id === projectId)?.client_id ?? '').toBe(pick));
    // The write's re-read has ended one way or the other.
    await waitFor(() => expect(screen.queryByText(READ_FAILED) ?? settledPicker()).not.toBeNull());

    expect(screen.queryByText(READ_FAILED)).toBeNull();
    expect(settledPicker()?.value).toBe(pick);
    const header = screen.getByRole('heading', { level: 2, name }).closest('header') as HTMLElement;
    if (link) expect(within(header).getByRole('link', { name: link })).toBeTruthy();
    if (text) {
      expect(within(header).getByText(text, { selector: 'span' })).toBeTruthy();
      expect(within(header).queryByRole('link', { name: text })).toBeNull();
    }
  });
});
