import { useNavigate } from '@tanstack/react-router';
import { useEffect, type ReactNode } from 'react';
import { Spinner } from '@/components/ui/Spinner';
import { useRole } from '@/features/auth/session';
import { confinedRedirect } from '@/lib/roles';

export interface RouteConfinementProps {
  /** The current path. */
  path: string;
  children: ReactNode;
}

/**
 * The confinement rule asked again on every render against the live role.
 * The router's guard runs before each navigation, but on a cold start the
 * role is still unknown when the first route matches; without this second
 * check one paint of a forbidden screen would reach the partner when the
 * session lands.
 */
export function RouteConfinement({ path, children }: RouteConfinementProps) {
  const role = useRole();
  const to = confinedRedirect(role, path);
  const navigate = useNavigate();

  useEffect(() => {
    // Being turned away is not a step in anybody's history.
    if (to) void navigate({ to, replace: true });
  }, [to, navigate]);

  if (to) {
    return (
      <div className="flex h-full min-h-screen w-full items-center justify-center bg-bg text-fg-muted" aria-busy="true">
        <Spinner size={18} />
      </div>
    );
  }
  return <>{children}</>;
}
