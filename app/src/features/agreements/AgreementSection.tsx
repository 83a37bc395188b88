// The project's Contract tab: its client agreement chain on the card.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { readGate } from '@/components/layout/readGate';
import { useSession } from '@/features/auth/session';
import { getBriefVersions, listAgreements, liveAgreement } from '@/lib/data';
import { dataKeys, invalidateAgreements } from '@/lib/data/keys';
import { can } from '@/lib/roles';
import type { AppRoleName, ProjectRow } from '@/lib/supabase';
import { AgreementCard } from './AgreementCard';
import { contactPrefill } from './model';
import { useAgreementRail } from './useAgreementRail';

export function AgreementSection({ project, role }: { project: ProjectRow; role: AppRoleName | null }) {
  const { client } = useSession();
  const queryClient = useQueryClient();
  const allowed = can(role, 'agreements.manage');
  const agreements = useQuery({
    queryKey: dataKeys.agreements.byProject(project.id),
    queryFn: () => listAgreements(client, project.id, 'client'),
    enabled: allowed,
  });
  const briefs = useQuery({
    queryKey: dataKeys.briefs.versions(project.id),
    queryFn: () => getBriefVersions(client, project.id),
    enabled: allowed,
  });
  const bundles = agreements.data ?? [];
  const rail = useAgreementRail({
    bundles,
    project,
    enabled: allowed,
    settle: () => invalidateAgreements(queryClient, project.id),
    voidToast: 'Agreement voided',
  });
  if (!allowed) return null;
  const gate = readGate([agreements], 'Reading the agreement…');
  if (gate) return gate;
  const signedBrief = briefs.data?.find((brief) => brief.status === 'signed') ?? null;
  const live = liveAgreement(bundles)?.agreement;
  return (
    <AgreementCard
      key={`${bundles.length}:${live?.id ?? ''}:${live?.updated_at ?? ''}`}
      role={role}
      bundles={bundles}
      project={project}
      contactPrefill={contactPrefill(signedBrief)}
      {...rail}
    />
  );
}
