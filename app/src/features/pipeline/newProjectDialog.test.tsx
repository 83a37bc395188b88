import { beforeEach, describe, expect, it } from 'vitest';
import { QueryClient } from '@tanstack/react-query';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { dataKeys } from '@/lib/data';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import { mountApp } from '@/test/mountApp';
import { CLIENT_RECORD_HINT, CLIENT_RECORD_LINKED_HINT } from './NewProjectDialog';

beforeEach(() => resetDemoStore());

const openDialog = async (queryClient = new QueryClient()) => {
  mountApp('/pipeline', createDemoClient(), queryClient);
  fireEvent.click(await screen.findByRole('button', { name: 'New project' }));
  return screen.findByRole('dialog', { name: 'New project' });
};

describe('the new-project dialog’s client record', () => {
  it('says what linking does, then that it is linked, and fills a blank Client field from the pick', async () => {
    const dialog = await openDialog();
    const picker = (await within(dialog).findByLabelText('Client record')) as HTMLSelectElement;
    expect(within(dialog).getByText(CLIENT_RECORD_HINT)).toBeTruthy();
    fireEvent.change(picker, { target: { value: ID.clientRetainer } });
    await waitFor(() => expect(within(dialog).getByText(CLIENT_RECORD_LINKED_HINT)).toBeTruthy());
    expect(within(dialog).queryByText(CLIENT_RECORD_HINT)).toBeNull();
    const name = demoState().clients.find((c) => c.id === ID.clientRetainer)!.business_name;
    expect((within(dialog).getByLabelText(/^Client/, { selector: 'input' }) as HTMLInputElement).value).toBe(name);
  });

  it('offers no client record when the register holds no client', async () => {
    demoState().clients = [];
    const queryClient = new QueryClient();
    const dialog = await openDialog(queryClient);
    // The register's read has answered (empty) before the field's absence means anything.
    await waitFor(() => expect(queryClient.getQueryState(dataKeys.clients.list())?.status).toBe('success'));
    expect(within(dialog).queryByLabelText('Client record')).toBeNull();
  });
});
