import type { FormEvent } from 'react';
import { Badge } from '@/components/ui/Badge';
import { Button } from '@/components/ui/Button';
import { FieldRow } from '@/components/ui/field';
import { TextInput } from '@/components/ui/TextInput';
import { MONO_NUM } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import type { DemoRecoveryHint } from '@/lib/supabase';
import { AuthCanvas } from '../AuthCanvas';
import {
  PASSWORD_RULE,
  RECOVERY_STEP_COUNT,
  recoveryStepNumber,
  type RecoveryField,
  type RecoveryFieldError,
  type RecoveryFlowState,
  type RecoveryValues,
} from './model';

export interface RecoveryFormProps {
  state: RecoveryFlowState;
  values: RecoveryValues;
  error: RecoveryFieldError | null;
  busy: boolean;
  /** What the demo's imaginary recovery message carried; none in live mode. */
  demoHint: DemoRecoveryHint | null;
  /** The closing sentence of the terminal step, when there is one. */
  outcome: string | null;
  onChange: (field: RecoveryField, text: string) => void;
  onSubmit: () => void;
  onBack: () => void;
}

export function recoveryEyebrow(state: RecoveryFlowState): string {
  const n = recoveryStepNumber(state.step);
  return n === null ? 'Reset password · Done' : `Reset password · Step ${n} of ${RECOVERY_STEP_COUNT}`;
}

const LEAD = 'text-fg-muted';
const ADDRESS = cn(MONO_NUM, 'text-fg break-all');

/** The three recovery steps and the closing one; holds no state of its own. */
export function RecoveryForm({ state, values, error, busy, demoHint, outcome, onChange, onSubmit, onBack }: RecoveryFormProps) {
  const errorFor = (field: RecoveryField) => (error?.field === field ? error.message : undefined);
  const submit = (e: FormEvent) => {
    e.preventDefault();
    onSubmit();
  };

  if (state.step === 'done' || state.step === 'cancelled') {
    return (
      <AuthCanvas eyebrow={recoveryEyebrow(state)}>
        <form noValidate onSubmit={submit} className="flex flex-col gap-4">
          <p>{outcome ?? 'Your password is set. Sign in with it.'}</p>
          <Button type="submit" variant="primary" fullWidth>
            Back to sign in
          </Button>
        </form>
      </AuthCanvas>
    );
  }

  return (
    <AuthCanvas eyebrow={recoveryEyebrow(state)}>
      <div className="flex flex-col gap-4">
        <form noValidate onSubmit={submit} className="flex flex-col gap-4">
          {state.step === 'email' ? (
            <>
              <p className={LEAD}>
                Enter the address the owner created your account with. Supabase sends a message with a reset link, and you finish
                here — the app never leaves this window.
              </p>
              <FieldRow id="recovery-email" label="Email" required error={errorFor('email')}>
                <TextInput
                  type="email"
                  autoComplete="username"
                  autoFocus
                  value={values.email}
                  onChange={(e) => onChange('email', e.target.value)}
                />
              </FieldRow>
              <Button type="submit" variant="primary" fullWidth loading={busy}>
                {busy ? 'Sending' : 'Send recovery message'}
              </Button>
            </>
          ) : null}

          {state.step === 'secret' ? (
            <>
              <p className={LEAD}>
                If <span className={ADDRESS}>{state.email}</span> has an account, a message is on its way. The app cannot tell you
                whether it does.
              </p>
              {demoHint ? (
                <div className="flex flex-col items-start gap-2 rounded-md border border-warn-wash bg-warn-surface/40 px-3 py-2 text-sm">
                  <Badge tone="warn" variant="outline">
                    Demo — no mail was sent
                  </Badge>
                  <p>
                    Nothing left this machine. The code is <span className={MONO_NUM}>{demoHint.code}</span>, and the link the message
                    would have carried is:
                  </p>
                  <p className="font-mono text-xs break-all text-fg-faint">{demoHint.link}</p>
                </div>
              ) : null}
              <FieldRow
                id="recovery-secret"
                label="Reset link or code"
                hint="Paste the whole link from the message — that is the path that always works. If your message shows a 6-digit code instead, type that."
                hintPlacement="above"
                error={errorFor('secret')}
              >
                <TextInput
                  type="text"
                  mono
                  autoComplete="one-time-code"
                  spellCheck={false}
                  autoFocus
                  value={values.secret}
                  onChange={(e) => onChange('secret', e.target.value)}
                />
              </FieldRow>
              <Button type="submit" variant="primary" fullWidth loading={busy}>
                {busy ? 'Verifying' : 'Verify'}
              </Button>
            </>
          ) : null}

          {state.step === 'password' ? (
            <>
              <p className={LEAD}>
                Verified. Choose a new password for <span className={ADDRESS}>{state.email}</span>.
              </p>
              <FieldRow id="recovery-password" label="New password" hint={PASSWORD_RULE} hintPlacement="above" error={errorFor('password')}>
                <TextInput
                  type="password"
                  autoComplete="new-password"
                  autoFocus
                  value={values.password}
                  onChange={(e) => onChange('password', e.target.value)}
                />
              </FieldRow>
              <FieldRow id="recovery-confirm" label="Confirm new password" error={errorFor('confirm')}>
                <TextInput
                  type="password"
                  autoComplete="new-password"
                  value={values.confirm}
                  onChange={(e) => onChange('confirm', e.target.value)}
                />
              </FieldRow>
              <Button type="submit" variant="primary" fullWidth loading={busy}>
                {busy ? 'Saving' : 'Set password'}
              </Button>
            </>
          ) : null}
        </form>
        <div className="flex justify-center">
          <Button type="button" variant="ghost" size="sm" disabled={busy} onClick={onBack}>
            {state.step === 'email' ? 'Back to sign in' : 'Back'}
          </Button>
        </div>
      </div>
    </AuthCanvas>
  );
}
