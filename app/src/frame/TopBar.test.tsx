import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { ToastProvider } from '@/components/ui/Toast';
import { SessionProvider } from '@/features/auth/session';
import { fakeClient, sessionFor, type FakeClient } from '@/test/fakeClient';
import { TopBar } from './TopBar';

function renderBar(fake: FakeClient, subtitle?: string) {
  render(
    <ToastProvider>
      <SessionProvider client={fake.client}>
        <TopBar title="Project" {...(subtitle ? { subtitle } : {})} />
      </SessionProvider>
    </ToastProvider>,
  );
}

describe('TopBar', () => {
  it('names the person and their role, and reports a sign-out that failed while keeping the session', async () => {
    const fake = fakeClient({ session: sessionFor('release_manager') });
    fake.auth.signOut.mockRejectedValue(new Error('offline'));
    renderBar(fake, 'Blue Lake Shop');
    expect(await screen.findByText('Person u1')).toBeTruthy();
    expect(screen.getByText('Release Manager')).toBeTruthy();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Project');
    expect(screen.getByText('Blue Lake Shop').getAttribute('title')).toBe('Blue Lake Shop');
    await userEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(await screen.findByText('Could not sign out')).toBeTruthy();
    expect(screen.getByText('Person u1')).toBeTruthy();
  });

  it('offers the role switch only on a demo client, showing the acting role', async () => {
    const live = fakeClient({ session: sessionFor('owner') });
    renderBar(live);
    await screen.findByText('Person u1');
    expect(screen.queryByLabelText('Demo role')).toBeNull();
    document.body.innerHTML = '';

    const demo = fakeClient({ mode: 'demo', session: sessionFor('qa') });
    renderBar(demo);
    const select = (await screen.findByLabelText('Demo role')) as HTMLSelectElement;
    expect(select.value).toBe('qa');
    expect([...select.options].map((o) => o.text)).toEqual(['Owner', 'Client Manager', 'Developer', 'QA', 'Release Manager', 'Contractor', 'Partner']);
    await userEvent.selectOptions(select, 'partner');
    expect(demo.setActingRole).toHaveBeenCalledWith('partner');
  });

  it('draws the palette button without the frame, where pressing it does nothing', async () => {
    renderBar(fakeClient({ session: sessionFor('owner') }));
    const button = await screen.findByRole('button', { name: /^Command/ });
    await userEvent.click(button);
    expect(document.querySelector('dialog')).toBeNull();
  });
});
