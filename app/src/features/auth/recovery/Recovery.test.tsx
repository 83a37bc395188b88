import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { ToastProvider } from '@/components/ui/Toast';
import { AuthFailure, RecoveryFailure } from '@/lib/supabase';
import { fakeClient, sessionFor, type FakeClient } from '@/test/fakeClient';
import { SessionProvider } from '../session';
import { Recovery } from './Recovery';

const HINT = { code: '000000', link: 'https://demo-backend.invalid/auth/v1/verify?token=demo0123&type=recovery' };
const HASH = 'demo0123456789abcdef0123456789abcdef0123456';

async function open(fake: FakeClient, initialEmail = '') {
  const onLeave = vi.fn();
  const user = userEvent.setup({ delay: null });
  render(
    <ToastProvider>
      <SessionProvider client={fake.client}>
        <Recovery initialEmail={initialEmail} onLeave={onLeave} />
      </SessionProvider>
    </ToastProvider>,
  );
  return { user, onLeave };
}

const eyebrow = (n: number | 'Done') => screen.findByText(n === 'Done' ? 'Reset password · Done' : `Reset password · Step ${n} of 3`);

describe('Recovery', () => {
  it('walks the code path from the address to signed in', async () => {
    const fake = fakeClient({ mode: 'demo', hint: HINT });
    fake.auth.verifyRecovery.mockResolvedValue({ email: 'ana@studio.example' });
    fake.auth.signIn.mockResolvedValue(sessionFor('dev'));
    const { user } = await open(fake, 'not-an-address');
    await eyebrow(1);

    await user.click(screen.getByRole('button', { name: 'Send recovery message' }));
    expect(await screen.findByText('That does not look like an email address.')).toBeTruthy();
    expect(fake.auth.requestPasswordReset).not.toHaveBeenCalled();
    await user.clear(screen.getByLabelText(/Email/));
    expect(screen.queryByText('That does not look like an email address.')).toBeNull();
    await user.type(screen.getByLabelText(/Email/), 'ana@studio.example');
    await user.click(screen.getByRole('button', { name: 'Send recovery message' }));

    await eyebrow(2);
    expect(fake.auth.requestPasswordReset).toHaveBeenCalledWith('ana@studio.example');
    expect((await screen.findByText(/has an account, a message is on its way/)).textContent).toContain('ana@studio.example');
    expect(await screen.findByText('Demo — no mail was sent')).toBeTruthy();
    expect(await screen.findByText(HINT.link)).toBeTruthy();

    await user.type(screen.getByLabelText(/Reset link or code/), '12345');
    await user.click(screen.getByRole('button', { name: 'Verify' }));
    expect(await screen.findByText('A recovery code is 6 digits. Check the message, or paste the reset link instead.')).toBeTruthy();
    await user.type(screen.getByLabelText(/Reset link or code/), '6');
    await user.click(screen.getByRole('button', { name: 'Verify' }));
    expect(fake.auth.verifyRecovery).toHaveBeenCalledWith({ email: 'ana@studio.example', code: '123456' });

    await eyebrow(3);
    await user.type(screen.getByLabelText(/^New password/), 'short');
    await user.click(screen.getByRole('button', { name: 'Set password' }));
    expect(await screen.findByText('That password is too short. Use at least 6 characters.')).toBeTruthy();
    await user.type(screen.getByLabelText(/^New password/), ' and long');
    await user.type(screen.getByLabelText(/Confirm new password/), 'short and lung');
    await user.click(screen.getByRole('button', { name: 'Set password' }));
    expect(await screen.findByText('The two entries do not match.')).toBeTruthy();
    expect(fake.auth.updatePassword).not.toHaveBeenCalled();

    await user.clear(screen.getByLabelText(/Confirm new password/));
    await user.type(screen.getByLabelText(/Confirm new password/), 'short and long');
    await user.click(screen.getByRole('button', { name: 'Set password' }));
    expect(fake.auth.updatePassword).toHaveBeenCalledWith('short and long');
    expect(await screen.findByText('Password updated')).toBeTruthy();
    expect(fake.auth.signIn).toHaveBeenCalledWith('ana@studio.example', 'short and long');
  });

  it('verifies a pasted link by its token alone and changes the password of the address the backend names', async () => {
    const fake = fakeClient();
    fake.auth.verifyRecovery.mockResolvedValue({ email: 'owner@studio.example' });
    fake.auth.signIn.mockRejectedValue(new AuthFailure('inactive_profile'));
    const { user, onLeave } = await open(fake, 'typo@studio.example');
    await user.click(screen.getByRole('button', { name: 'Send recovery message' }));
    await eyebrow(2);
    expect(screen.queryByText('Demo — no mail was sent')).toBeNull();
    await user.click(screen.getByLabelText(/Reset link or code/));
    await user.paste(`https://x.example/auth/v1/verify?token=${HASH.slice(0, 20)}\n${HASH.slice(20)}&type=recovery`);
    await user.click(screen.getByRole('button', { name: 'Verify' }));
    expect(fake.auth.verifyRecovery).toHaveBeenCalledWith({ tokenHash: HASH });
    expect((await screen.findByText(/Choose a new password for/)).textContent).toContain('owner@studio.example');

    await user.type(screen.getByLabelText(/^New password/), 'a long password');
    await user.type(screen.getByLabelText(/Confirm new password/), 'a long password');
    await user.click(screen.getByRole('button', { name: 'Set password' }));
    await eyebrow('Done');
    expect(fake.auth.signIn).toHaveBeenCalledWith('owner@studio.example', 'a long password');
    expect(await screen.findByText('Your password is set. Your profile is not active yet. Ask the owner to activate it.')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Back to sign in' }));
    expect(onLeave).toHaveBeenCalledTimes(1);
  });

  it('shows a backend failure under its field and stays on the step with the text kept', async () => {
    const fake = fakeClient();
    fake.auth.requestPasswordReset.mockRejectedValueOnce(new RecoveryFailure('rate_limited'));
    fake.auth.verifyRecovery.mockRejectedValueOnce(new TypeError('boom'));
    const { user } = await open(fake, 'ana@studio.example');
    await user.click(screen.getByRole('button', { name: 'Send recovery message' }));
    expect(await screen.findByText(/Too soon\. Supabase allows one recovery message every 60 seconds/)).toBeTruthy();
    await eyebrow(1);
    await user.click(screen.getByRole('button', { name: 'Send recovery message' }));
    await eyebrow(2);
    await user.type(screen.getByLabelText(/Reset link or code/), '123456');
    await user.click(screen.getByRole('button', { name: 'Verify' }));
    expect(await screen.findByText('Password recovery failed. Try again, and tell the owner if it keeps happening.')).toBeTruthy();
    expect((screen.getByLabelText(/Reset link or code/) as HTMLInputElement).value).toBe('123456');
  });

  it('abandons the verified session on Back from step 3 and must verify again', async () => {
    const fake = fakeClient();
    fake.auth.verifyRecovery.mockResolvedValue({ email: 'ana@studio.example' });
    const { user, onLeave } = await open(fake, 'ana@studio.example');
    await user.click(screen.getByRole('button', { name: 'Send recovery message' }));
    await eyebrow(2);
    await user.type(screen.getByLabelText(/Reset link or code/), '123456');
    await user.click(screen.getByRole('button', { name: 'Verify' }));
    await eyebrow(3);
    await user.click(screen.getByRole('button', { name: 'Back' }));
    expect(fake.auth.abandonRecovery).toHaveBeenCalledTimes(1);
    await eyebrow(2);
    expect((screen.getByLabelText(/Reset link or code/) as HTMLInputElement).value).toBe('123456');
    await user.click(screen.getByRole('button', { name: 'Verify' }));
    expect(fake.auth.verifyRecovery).toHaveBeenCalledTimes(2);
    await eyebrow(3);

    await user.click(screen.getByRole('button', { name: 'Back' }));
    await user.click(screen.getByRole('button', { name: 'Back' }));
    await eyebrow(1);
    expect(onLeave).not.toHaveBeenCalled();
    await user.click(screen.getByRole('button', { name: 'Back to sign in' }));
    expect(onLeave).toHaveBeenCalledTimes(1);
  });
});
