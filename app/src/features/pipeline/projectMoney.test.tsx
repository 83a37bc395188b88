import { beforeEach, describe, expect, it } from 'vitest';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import { releasePlanningBuild } from '@/test/demoRelease';
import { mountApp } from '@/test/mountApp';

beforeEach(() => resetDemoStore());

// The project screen's slots this build fills: the header's Client control
// and the Commercial tab's change orders and ledger.
describe('the project screen’s money', () => {
  it('shows this build’s change orders and ledger on the Commercial tab', async () => {
    mountApp(`/projects/${ID.projectReview}`, createDemoClient());
    fireEvent.click(await screen.findByRole('tab', { name: 'Commercial' }, { timeout: 30_000 }));
    const orders = await screen.findByRole('heading', { name: 'Change orders · this build' }, { timeout: 30_000 });
    expect(orders).toBeTruthy();
    expect(await screen.findByText('Online table booking', {}, { timeout: 30_000 })).toBeTruthy();
    const money = await screen.findByRole('heading', { name: 'Money · this build' }, { timeout: 30_000 });
    const panel = money.closest('section') as HTMLElement;
    await waitFor(() => expect(within(panel).getByText('Launch')).toBeTruthy(), { timeout: 30_000 });
  }, 120_000);

  it('dates this build’s triggered instalment on its ledger as the Billing queue does', async () => {
    // The planning build reached Release forty days ago: its planned launch instalment is owed from then.
    releasePlanningBuild('b8a1c2d3-0000-4000-8000-000000000041', 40);
    mountApp(`/projects/${ID.projectPlanning}`, createDemoClient());
    fireEvent.click(await screen.findByRole('tab', { name: 'Commercial' }, { timeout: 30_000 }));
    const money = await screen.findByRole('heading', { name: 'Money · this build' }, { timeout: 30_000 });
    const panel = money.closest('section') as HTMLElement;
    const launch = await waitFor(() => within(panel).getByText('Launch').closest('tr') as HTMLElement, { timeout: 30_000 });
    expect(within(launch).getByText('Termination terms (+30d)')).toBeTruthy();
  }, 120_000);

  it('links the build to another client row from the header', async () => {
    mountApp(`/projects/${ID.projectReview}`, createDemoClient());
    const picker = (await screen.findByLabelText('Client', { selector: 'select' }, { timeout: 30_000 })) as HTMLSelectElement;
    await waitFor(() => expect(picker.value).toBe(ID.clientRetainer), { timeout: 30_000 });
    fireEvent.change(picker, { target: { value: '' } });
    await waitFor(() => expect(demoState().projects.find((p) => p.id === ID.projectReview)?.client_id).toBeNull(), { timeout: 30_000 });
  }, 120_000);

  it('offers no Commercial tab and no Client control to a developer', async () => {
    const client = createDemoClient();
    client.demo.setActingRole('dev');
    mountApp(`/projects/${ID.projectReview}`, client);
    await screen.findByRole('tab', { name: 'Overview' }, { timeout: 30_000 });
    expect(screen.queryByRole('tab', { name: 'Commercial' })).toBeNull();
    expect(screen.queryByLabelText('Client', { selector: 'select' })).toBeNull();
  }, 120_000);
});
