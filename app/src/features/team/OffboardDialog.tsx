import { UserX } from 'lucide-react';
import { Button } from '@/components/ui/Button';
import { Dialog } from '@/components/ui/Dialog';
import { MONO_LABEL } from '@/components/ui/variants';
import { ROLE_LABELS } from '@/lib/roles';
import type { ProfileRow } from '@/lib/supabase';
import { ExternalLink } from './InviteCard';
import { GITHUB_PEOPLE_URL, SECRET_ROTATION_HREF, withoutScheme } from './links';
import type { TeamRefusal } from './refusal';
import { TeamRefusalNote } from './TeamRefusalNote';

export interface OffboardDialogProps {
  open: boolean;
  profile: ProfileRow | null;
  busy: boolean;
  refusal: TeamRefusal | null;
  onCancel: () => void;
  onConfirm: () => void;
}

/** "Maya Orr · Owner · maya@…": who is being offboarded. */
export function offboardDescription(profile: Pick<ProfileRow, 'display_name' | 'role' | 'email'>): string {
  const parts = [profile.display_name, ROLE_LABELS[profile.role] ?? profile.role];
  if (profile.email) parts.push(profile.email);
  return parts.join(' · ');
}

function Step({ number, title, children }: { number: string; title: string; children: React.ReactNode }) {
  return (
    <li className="flex gap-3">
      <span className={MONO_LABEL}>{number}</span>
      <div className="flex flex-col gap-0.5">
        <span className="font-medium text-fg">{title}</span>
        <span className="text-fg-muted">{children}</span>
      </div>
    </li>
  );
}

export function OffboardDialog({ open, profile, busy, refusal, onCancel, onConfirm }: OffboardDialogProps) {
  const name = profile?.display_name.trim() || 'this account';
  return (
    <Dialog
      open={open && profile !== null}
      onClose={onCancel}
      title="Offboard"
      size="md"
      dismissible={!busy}
      {...(profile ? { description: offboardDescription(profile) } : {})}
      footer={
        <>
          <Button variant="ghost" disabled={busy} onClick={onCancel}>
            Cancel
          </Button>
          <Button variant="danger" iconStart={UserX} loading={busy} onClick={onConfirm}>
            Deactivate
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-4">
        <p>
          Deactivating closes this app and the database to {name}: their session signs itself out on its next check — within five
          minutes, or the moment they next focus the window. Nothing they wrote is touched, and the switch turns back on if they
          return.
        </p>
        <div className="flex flex-col gap-2">
          <h4 className="font-medium text-danger-text">What the app cannot do for you</h4>
          <ol className="flex flex-col gap-3">
            <Step number="01" title="Remove them from the GitHub org">
              Push access ends on GitHub, not here — <ExternalLink href={GITHUB_PEOPLE_URL}>{withoutScheme(GITHUB_PEOPLE_URL)}</ExternalLink>.
            </Step>
            <Step number="02" title="Rotate every secret they held">
              API keys, deploy tokens, client credentials. The rotation standard is{' '}
              <a href={SECRET_ROTATION_HREF} className="text-fg underline underline-offset-2">
                docs/08 — pre-launch hardening
              </a>{' '}
              in the Library.
            </Step>
            <Step number="03" title="Assume their clones keep working">
              A copy of the Plim repo or a client repo on their machine is theirs now — deactivation closes doors, it does not reach
              disks. Treat anything sensitive in those clones as shared until it is rotated.
            </Step>
          </ol>
        </div>
        {refusal && <TeamRefusalNote refusal={refusal} />}
      </div>
    </Dialog>
  );
}
