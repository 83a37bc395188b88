import { screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import { mountApp } from '@/test/mountApp';
import { signedDay } from './PortalRoute';

beforeEach(() => resetDemoStore());
describe('the partner portal', () => {
  it('shows the three tiles, the referrals and the signed agreement', async () => {
    const client = createDemoClient();
    client.demo.setActingRole('partner');
    mountApp('/portal', client);
    expect(await screen.findByText('Your agreement')).toBeTruthy();
    for (const tile of ['Projects', 'In build', 'Live']) expect(screen.getByText(tile)).toBeTruthy();
    expect(screen.getByText('Signed 22 Jun 2026 · version 1')).toBeTruthy();
    await waitFor(() => expect(screen.getByText('Clients referred')).toBeTruthy());
  });

  it('shows no agreement panel while the only contract is not signed', async () => {
    demoState().agreements = demoState().agreements.map((a) => (a.id === ID.agreementPartner ? { ...a, status: 'sent' } : a));
    const client = createDemoClient();
    client.demo.setActingRole('partner');
    mountApp('/portal', client);
    await screen.findByText('Clients referred');
    expect(screen.queryByText('Your agreement')).toBeNull();
  });

  it('reads a signing day off the timestamp text', () => {
    expect(signedDay('2026-06-02T14:30:00Z')).toBe('2 Jun 2026');
    expect(signedDay(null)).toBe('—');
  });
});
