import { useRef, useState, type FormEvent } from 'react';
import { Badge } from '@/components/ui/Badge';
import { Button } from '@/components/ui/Button';
import { FieldRow } from '@/components/ui/field';
import { TextInput } from '@/components/ui/TextInput';
import { useToast } from '@/components/ui/Toast';
import { MONO_NUM } from '@/components/ui/variants';
import { APP_VERSION } from '@/lib/version';
import { AuthCanvas } from './AuthCanvas';
import { DEMO_SIGN_IN } from './demoAccounts';
import { signInFailureSentence } from './failures';
import { Recovery } from './recovery/Recovery';
import { useSession } from './session';

/** The sign-in screen. There is no sign-up: the owner creates accounts in the backend. */
export function SignIn() {
  const { signIn, mode } = useSession();
  const { toast } = useToast();
  const demo = mode === 'demo';
  const [email, setEmail] = useState(demo ? DEMO_SIGN_IN.ownerEmail : '');
  const [password, setPassword] = useState(demo ? DEMO_SIGN_IN.passwordPrefill : '');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [recovering, setRecovering] = useState(false);
  const busyRef = useRef(false);

  if (recovering) return <Recovery initialEmail={email} onLeave={() => setRecovering(false)} />;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (busyRef.current) return;
    busyRef.current = true;
    setError(null);
    setBusy(true);
    try {
      await signIn(email, password);
    } catch (thrown) {
      const sentence = signInFailureSentence(thrown);
      setError(sentence);
      toast({ title: 'Sign-in failed', description: sentence, tone: 'danger' });
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  return (
    <AuthCanvas eyebrow="Internal · Tolvaran">
      <div className="flex flex-col gap-4">
        <p className="text-fg-muted">The pipeline as working code. Sign in with the account the owner created for you.</p>
        {demo ? (
          <div className="flex flex-col items-start gap-2 rounded-md border border-warn-wash bg-warn-surface/40 px-3 py-2 text-sm">
            <Badge tone="warn" variant="outline">
              Demo — no backend
            </Badge>
            <p>
              No Supabase credentials are configured, so this is an in-memory store. Sign in as{' '}
              <span className={MONO_NUM}>{DEMO_SIGN_IN.ownerEmail}</span> (owner) or{' '}
              <span className={MONO_NUM}>{DEMO_SIGN_IN.cmEmail}</span> (CM). Any password works.
            </p>
          </div>
        ) : null}
        <form noValidate onSubmit={submit} className="flex flex-col gap-4">
          <FieldRow id="signin-email" label="Email" required error={error ?? undefined}>
            <TextInput type="email" autoComplete="username" autoFocus value={email} onChange={(e) => setEmail(e.target.value)} />
          </FieldRow>
          <div className="flex flex-col gap-1">
            <FieldRow id="signin-password" label="Password" required>
              <TextInput type="password" autoComplete="current-password" value={password} onChange={(e) => setPassword(e.target.value)} />
            </FieldRow>
            <div className="flex justify-end">
              <Button type="button" variant="ghost" size="sm" onClick={() => setRecovering(true)}>
                Forgot password?
              </Button>
            </div>
          </div>
          <Button type="submit" variant="primary" fullWidth loading={busy}>
            {busy ? 'Signing in' : 'Sign in'}
          </Button>
        </form>
        <p className="text-sm text-fg-muted">
          <span className={MONO_NUM}>v{APP_VERSION}</span> · Accounts are created by the owner. There is no sign-up here.
        </p>
      </div>
    </AuthCanvas>
  );
}
