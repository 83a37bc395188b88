import type { ReactNode } from 'react';
import { Spinner } from '@/components/ui/Spinner';
import { MONO_LABEL } from '@/components/ui/variants';
import { useSession } from './session';
import { SignIn } from './SignIn';

/**
 * Renders by the session's status. Loading is never the sign-in form, so a
 * signed-in user never sees a login flash on a cold start.
 */
export function AuthGate({ children }: { children: ReactNode }) {
  const { status } = useSession();
  if (status === 'loading') {
    return (
      <div className="flex h-full min-h-screen w-full flex-col items-center justify-center gap-3 bg-bg text-fg-muted" aria-busy="true">
        <Spinner size={18} />
        <p className={MONO_LABEL}>Restoring session</p>
      </div>
    );
  }
  if (status === 'signed-out') return <SignIn />;
  return <>{children}</>;
}
