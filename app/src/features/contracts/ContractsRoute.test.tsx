import { fireEvent, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, resetDemoStore } from '@/lib/demo';
import { mountApp } from '@/test/mountApp';

beforeEach(() => resetDemoStore());

const WAIT = { timeout: 15_000 };
const titles = () => [...document.querySelectorAll('tbody tr')].map((row) => row.querySelectorAll('td')[1]?.textContent);

describe('the contracts register', () => {
  it('drops an unknown kind, keeps the status, and filters by counterparty', async () => {
    const { router } = mountApp('/contracts?kind=lease&status=signed', createDemoClient());
    await waitFor(() => expect(titles()).toHaveLength(2), WAIT);
    expect(router.state.location.search).toEqual({ status: 'signed' });
    expect(titles()).toEqual(['Referral Partner Agreement', 'Saffron Street ordering']);
    fireEvent.change(screen.getByLabelText('Counterparty'), { target: { value: 'ronen' } });
    expect(titles()).toEqual(['Referral Partner Agreement']);
    fireEvent.click(screen.getByRole('button', { name: 'Clear filters' }));
    await waitFor(() => expect(titles()).toHaveLength(4), WAIT);
  }, 30_000);

  it('counts the tiles and reads an unknown contract as missing', async () => {
    mountApp('/contracts', createDemoClient());
    await screen.findByText('Referral Partner Agreement', undefined, WAIT);
    // The contractor draft has no studio signature yet.
    await waitFor(() => expect(screen.getByText('Awaiting your signature').parentElement?.textContent).toContain('1'), WAIT);
    resetDemoStore();
    mountApp('/contracts/nope', createDemoClient());
    expect(await screen.findByText('There is no contract with this id.', undefined, WAIT)).toBeTruthy();
  }, 30_000);

  it('opens a contract on the agreement card with its kind as the heading', async () => {
    mountApp(`/contracts/${ID.agreementPartner}`, createDemoClient());
    expect(await screen.findByText('Partner contract', undefined, WAIT)).toBeTruthy();
    expect(screen.getByText('With Ronen Dagan.')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Back to Contracts' })).toBeTruthy();
  }, 30_000);

  it('renders nothing for a role without the capability', async () => {
    const client = createDemoClient();
    client.demo.setActingRole('dev');
    mountApp('/contracts', client);
    await waitFor(() => expect(screen.queryByText('Reading the contracts…')).toBeNull(), WAIT);
    expect(screen.queryByRole('button', { name: 'New contract' })).toBeNull();
  }, 30_000);
});
