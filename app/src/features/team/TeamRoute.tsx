import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { readGate } from '@/components/layout/readGate';
import { useToast } from '@/components/ui/Toast';
import { useSession } from '@/features/auth/session';
import { dataKeys, invalidateProfiles, setProfileActive, setProfileRole } from '@/lib/data';
import { can, ROLE_LABELS } from '@/lib/roles';
import type { ProfileRow } from '@/lib/supabase';
import { OffboardDialog } from './OffboardDialog';
import { describeTeamRefusal, type TeamRefusal } from './refusal';
import { TeamScreenView } from './TeamScreenView';

type Slot = 'table' | 'dialog';

export function TeamRoute() {
  const { client, session } = useSession();
  const role = session?.profile.role ?? null;
  const allowed = can(role, 'team.manage');
  const qc = useQueryClient();
  const { toast } = useToast();
  const directory = useQuery({ queryKey: dataKeys.profiles.list(), queryFn: () => client.db.listProfiles(), enabled: allowed });
  const [busyId, setBusyId] = useState<string | null>(null);
  const [refusals, setRefusals] = useState<Record<Slot, TeamRefusal | null>>({ table: null, dialog: null });
  const [offboarding, setOffboarding] = useState<ProfileRow | null>(null);
  if (!allowed) return null;

  // The one road of every write here: the row holds still, its slot clears,
  // the directory is swept after it lands, and a refusal goes back into the slot.
  const write = async (profile: ProfileRow, slot: Slot, run: () => Promise<unknown>): Promise<boolean> => {
    setBusyId(profile.id);
    setRefusals((r) => ({ ...r, [slot]: null }));
    try {
      await run();
      await invalidateProfiles(qc);
      return true;
    } catch (error) {
      setRefusals((r) => ({ ...r, [slot]: describeTeamRefusal(error) }));
      return false;
    } finally {
      setBusyId(null);
    }
  };

  const gate = readGate([directory], 'Reading the directory…');
  if (gate !== null) return gate;

  return (
    <>
      <TeamScreenView
        role={role}
        profiles={directory.data ?? []}
        selfId={session?.profile.id ?? null}
        busyId={busyId}
        refusal={refusals.table}
        onSetRole={async (profile, next) => {
          if (next === profile.role) return;
          if (await write(profile, 'table', () => setProfileRole(client, profile.id, next))) {
            toast({ tone: 'ok', title: 'Role changed', description: `${profile.display_name} is now ${ROLE_LABELS[next]}.` });
          }
        }}
        onActivate={async (profile) => {
          if (await write(profile, 'table', () => setProfileActive(client, profile.id, true))) {
            toast({ tone: 'ok', title: 'Activated', description: `${profile.display_name} can sign in now.` });
          }
        }}
        onRequestOffboard={(profile) => {
          setRefusals((r) => ({ ...r, dialog: null }));
          setOffboarding(profile);
        }}
      />
      <OffboardDialog
        open={offboarding !== null}
        profile={offboarding}
        busy={offboarding !== null && busyId === offboarding.id}
        refusal={refusals.dialog}
        onCancel={() => setOffboarding(null)}
        onConfirm={async () => {
          const profile = offboarding;
          if (profile === null) return;
          if (await write(profile, 'dialog', () => setProfileActive(client, profile.id, false))) {
            setOffboarding(null);
            toast({
              tone: 'ok',
              title: 'Deactivated',
              description: `${profile.display_name} signs out within five minutes. The checklist is yours now — GitHub, secrets, clones.`,
            });
          }
        }}
      />
    </>
  );
}
