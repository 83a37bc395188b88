import { useCallback, useEffect, useReducer, useRef, useState } from 'react';
import { useToast } from '@/components/ui/Toast';
import { useSession } from '../session';
import { isAuthFailure, recoveryFailureSentence } from '../failures';
import {
  EMAIL_SHAPE_MESSAGE,
  RECOVERY_START,
  looksLikeEmail,
  parseRecoverySecret,
  passwordProblem,
  recoveryReducer,
  RECOVERY_PARSE_MESSAGES,
  type RecoveryField,
  type RecoveryFieldError,
  type RecoveryValues,
} from './model';
import { RecoveryForm } from './RecoveryForm';

export interface RecoveryProps {
  /** The address typed on the sign-in form. */
  initialEmail?: string;
  /** Back to the sign-in form. */
  onLeave: () => void;
}

/** Owns the step machine and makes the three backend calls of password recovery. */
export function Recovery({ initialEmail = '', onLeave }: RecoveryProps) {
  const { client, signIn } = useSession();
  const { toast } = useToast();
  const [flow, dispatch] = useReducer(recoveryReducer, RECOVERY_START);
  const [values, setValues] = useState<RecoveryValues>({ email: initialEmail, secret: '', password: '', confirm: '' });
  const [error, setError] = useState<RecoveryFieldError | null>(null);
  const [outcome, setOutcome] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);

  // Leaving is driven by the state, not by the button that produced it.
  useEffect(() => {
    if (flow.step === 'cancelled') onLeave();
  }, [flow.step, onLeave]);

  const onChange = useCallback((field: RecoveryField, text: string) => {
    setValues((v) => ({ ...v, [field]: text }));
    setError((e) => (e?.field === field ? null : e));
  }, []);

  const busyWhile = async (work: () => Promise<void>) => {
    busyRef.current = true;
    setBusy(true);
    try {
      await work();
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  const onSubmit = () => {
    if (busyRef.current) return;
    setError(null);
    switch (flow.step) {
      case 'email': {
        if (!looksLikeEmail(values.email)) {
          setError({ field: 'email', message: EMAIL_SHAPE_MESSAGE });
          return;
        }
        void busyWhile(async () => {
          try {
            await client.auth.requestPasswordReset(values.email);
            dispatch({ type: 'requested', email: values.email.trim() });
          } catch (thrown) {
            setError({ field: 'email', message: recoveryFailureSentence(thrown) });
          }
        });
        return;
      }
      case 'secret': {
        const parsed = parseRecoverySecret(values.secret);
        if (!parsed.ok) {
          setError({ field: 'secret', message: RECOVERY_PARSE_MESSAGES[parsed.refusal] });
          return;
        }
        const challenge =
          parsed.secret.kind === 'code' ? { email: flow.email, code: parsed.secret.code } : { tokenHash: parsed.secret.tokenHash };
        void busyWhile(async () => {
          try {
            const ticket = await client.auth.verifyRecovery(challenge);
            // In the link path this is the only place the flow learns whose password it changes.
            dispatch({ type: 'verified', email: ticket.email || flow.email });
          } catch (thrown) {
            setError({ field: 'secret', message: recoveryFailureSentence(thrown) });
          }
        });
        return;
      }
      case 'password': {
        const problem = passwordProblem(values.password, values.confirm);
        if (problem) {
          setError(problem);
          return;
        }
        void busyWhile(async () => {
          try {
            await client.auth.updatePassword(values.password);
          } catch (thrown) {
            setError({ field: 'password', message: recoveryFailureSentence(thrown) });
            return;
          }
          // The password has changed whatever happens next.
          toast({ title: 'Password updated', tone: 'ok' });
          try {
            await signIn(flow.email, values.password);
          } catch (thrown) {
            setOutcome(isAuthFailure(thrown) ? `Your password is set. ${thrown.message}` : 'Your password is set. Sign in with it.');
            dispatch({ type: 'updated' });
          }
        });
        return;
      }
      default:
        onLeave();
    }
  };

  const onBack = () => {
    if (busyRef.current) return;
    if (flow.step === 'password') {
      // Backing out of step 3 abandons the verified recovery session; the
      // flow verifies again rather than leave a live key to the account open.
      void client.auth.abandonRecovery().catch(() => {});
    }
    setError(null);
    dispatch({ type: 'back' });
  };

  const demoHint = flow.step === 'secret' && client.demo ? client.demo.lastRecovery() : null;

  return (
    <RecoveryForm
      state={flow}
      values={values}
      error={error}
      busy={busy}
      demoHint={demoHint}
      outcome={outcome}
      onChange={onChange}
      onSubmit={onSubmit}
      onBack={onBack}
    />
  );
}
