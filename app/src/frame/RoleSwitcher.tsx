import { useId } from 'react';
import { Select } from '@/components/ui/Select';
import { MONO_LABEL } from '@/components/ui/variants';
import { useSession } from '@/features/auth/session';
import { cn } from '@/lib/cn';
import { ROLE_LABELS } from '@/lib/roles';
import type { AppRoleName } from '@/lib/supabase';

/**
 * The demo's acting-role switch. It exists only where the client carries the
 * demo surface, so it can never appear against a real backend.
 */
export function RoleSwitcher() {
  const { setActingRole, demoRoles, session } = useSession();
  const id = useId();
  if (!setActingRole || demoRoles.length === 0 || !session) return null;
  return (
    <div className="flex shrink-0 items-center gap-2">
      {/* Steps out of the line with the top bar's last step; the select keeps it as its name. */}
      <label htmlFor={id} className={cn(MONO_LABEL, 'relative whitespace-nowrap text-warn-text group-data-tight/bar:sr-only')}>
        Demo role
      </label>
      <Select
        id={id}
        size="sm"
        title="Demo role"
        value={session.profile.role}
        options={demoRoles.map((r) => ({ value: r, label: ROLE_LABELS[r] }))}
        onChange={(e) => setActingRole(e.target.value as AppRoleName)}
      />
    </div>
  );
}
