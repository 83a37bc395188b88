import { useId, type ReactNode } from 'react';
import { Trash2 } from 'lucide-react';
import { Button } from '@/components/ui/Button';
import { MONO_LABEL, PROSE } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { asPipelineRole } from '@/lib/gates';
import { mayPurge } from '@/lib/purge';
import type { AppRoleName } from '@/lib/supabase';

/** Only the owner sees a Delete section; for anyone else it is absent, since a greyed button only invites a request for the permission. */
export function renderFor(role: AppRoleName | null | undefined): boolean {
  return mayPurge(asPipelineRole(role));
}

export interface DangerSectionProps {
  readonly role: AppRoleName | null | undefined;
  /** The button's label, such as "Delete this project…". */
  readonly action: string;
  /** What pressing it will eventually do. */
  readonly children: ReactNode;
  /** Goes on the region; a host that mounts the section twice gives none. */
  readonly id?: string;
  readonly disabled?: boolean;
  /** Opens the confirmation; the button itself never deletes. */
  readonly onOpen: () => void;
}

/** The owner-only delete section, always the last thing on its screen. */
export function DangerSection({ role, action, children, id, disabled = false, onOpen }: DangerSectionProps) {
  const headingId = useId();
  if (!renderFor(role)) return null;
  return (
    <section id={id} aria-labelledby={headingId} className="flex flex-col gap-2 border-t border-danger-text/30 pt-4">
      <h3 id={headingId} className="text-lg font-medium text-danger-text">
        Delete
      </h3>
      <p className={cn(MONO_LABEL, 'text-fg-muted')}>Owner only · not reversible</p>
      <div className={cn(PROSE, 'text-fg-muted')}>{children}</div>
      <div>
        <Button variant="danger" size="sm" iconStart={Trash2} disabled={disabled} onClick={onOpen}>
          {action}
        </Button>
      </div>
    </section>
  );
}
