import { beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import { mountApp } from '@/test/mountApp';

beforeEach(() => resetDemoStore());

describe('deleting a project that the database refuses', () => {
  it('keeps the dialog open with the refusal, stays on the project and announces no deletion', async () => {
    const { router } = mountApp(`/projects/${ID.projectReview}`, createDemoClient());
    const slug = demoState().projects.find((p) => p.id === ID.projectReview)!.slug;
    fireEvent.click(await screen.findByRole('button', { name: 'Delete this project…' }));
    const dialog = await screen.findByRole('dialog', { name: 'Delete this project' });
    fireEvent.change(within(dialog).getByLabelText(/Type the project slug to confirm/), { target: { value: slug } });

    // Someone else deleted it between the dialog opening and the confirm.
    const state = demoState();
    state.projects = state.projects.filter((p) => p.id !== ID.projectReview);
    fireEvent.click(within(dialog).getByRole('button', { name: `Delete ${slug}` }));

    const alert = await within(dialog).findByRole('alert');
    expect(alert.textContent).toContain('PURGE_NOT_FOUND');
    expect(alert.textContent).toContain('Refused before anything was removed.');
    expect(dialog.hasAttribute('open')).toBe(true);
    await waitFor(() => expect((within(dialog).getByRole('button', { name: 'Cancel' }) as HTMLButtonElement).disabled).toBe(false));
    expect(router.state.location.pathname).toBe(`/projects/${ID.projectReview}`);
    expect(screen.queryByText(`Deleted ${slug}`)).toBeNull();
  });
});
