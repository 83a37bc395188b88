import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { ToastProvider } from '@/components/ui/Toast';
import { AuthFailure } from '@/lib/supabase';
import { fakeClient, sessionFor, type FakeClient } from '@/test/fakeClient';
import { AuthGate } from './AuthGate';
import { DEMO_SIGN_IN } from './demoAccounts';
import { SessionProvider } from './session';

async function openSignIn(fake: FakeClient) {
  const user = userEvent.setup({ delay: null });
  render(
    <ToastProvider>
      <SessionProvider client={fake.client}>
        <AuthGate>
          <p>the application</p>
        </AuthGate>
      </SessionProvider>
    </ToastProvider>,
  );
  await screen.findByRole('button', { name: 'Sign in' });
  return user;
}

describe('SignIn', () => {
  it('starts empty in live mode, passes the typed values through and enters the application', async () => {
    const fake = fakeClient();
    fake.auth.signIn.mockResolvedValue(sessionFor('dev'));
    const user = await openSignIn(fake);
    expect((screen.getByLabelText(/Email/) as HTMLInputElement).value).toBe('');
    expect(screen.queryByText('Demo — no backend')).toBeNull();
    await user.type(screen.getByLabelText(/Email/), 'Ana@Studio.example');
    await user.type(screen.getByLabelText(/Password/), ' secret ');
    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(fake.auth.signIn).toHaveBeenCalledWith('Ana@Studio.example', ' secret ');
    expect(await screen.findByText('the application')).toBeTruthy();
  });

  it.each([
    ['an auth failure in its own words', new AuthFailure('invalid_credentials'), 'That email and password do not match an account.'],
    ['anything else as the unknown sentence', new TypeError('x is undefined'), 'Sign-in failed. Try again, and tell the owner if it keeps happening.'],
  ])('shows %s under the address and in a toast', async (_name, failure, sentence) => {
    const fake = fakeClient();
    fake.auth.signIn.mockRejectedValue(failure);
    const user = await openSignIn(fake);
    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(await screen.findAllByText(sentence)).toHaveLength(2);
    expect(await screen.findByText('Sign-in failed')).toBeTruthy();
    expect(screen.getByLabelText(/Email/).getAttribute('aria-invalid')).toBe('true');
  });

  it('prefills the demo owner and says how to sign in to the demo', async () => {
    const fake = fakeClient({ mode: 'demo' });
    await openSignIn(fake);
    expect((screen.getByLabelText(/Email/) as HTMLInputElement).value).toBe(DEMO_SIGN_IN.ownerEmail);
    expect((screen.getByLabelText(/Password/) as HTMLInputElement).value).not.toBe('');
    expect(screen.getByText('Demo — no backend')).toBeTruthy();
    expect(screen.getByText(/Any password works\./).textContent).toContain(DEMO_SIGN_IN.cmEmail);
  });

  it('hands the typed address to recovery and comes back with the form as it was', async () => {
    const fake = fakeClient();
    const user = await openSignIn(fake);
    await user.type(screen.getByLabelText(/Email/), 'ana@studio.example');
    await user.type(screen.getByLabelText(/Password/), 'typed');
    await user.click(screen.getByRole('button', { name: 'Forgot password?' }));
    expect(await screen.findByText('Reset password · Step 1 of 3')).toBeTruthy();
    expect((screen.getByLabelText(/Email/) as HTMLInputElement).value).toBe('ana@studio.example');
    await user.click(screen.getByRole('button', { name: 'Back to sign in' }));
    expect((screen.getByLabelText(/Password/) as HTMLInputElement).value).toBe('typed');
    expect(screen.getByText(/There is no sign-up here\./)).toBeTruthy();
  });
});
