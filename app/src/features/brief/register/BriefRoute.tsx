// The one screen behind the three brief addresses: it decides which version
// opens, and provides the asset upload target to the editor below it.
import { useQuery } from '@tanstack/react-query';
import { Link, useParams } from '@tanstack/react-router';
import { FileText } from 'lucide-react';
import { Button, EmptyState } from '@/components/ui';
import { PageHeader, RecordEyebrow, readGate } from '@/components/layout';
import { PAGE_STACK } from '@/components/ui/variants';
import { useRole, useSession } from '@/features/auth/session';
import { BriefAssetProvider } from '@/features/brief/assets/BriefAssetProvider';
import { BriefEditor } from '@/features/brief/editor/BriefEditor';
import { dataKeys, getBriefVersions } from '@/lib/data';
import { can } from '@/lib/roles';
import type { BriefRow } from '@/lib/supabase';
import { NewBrief } from './NewBrief';

/** The draft, else the signed version, else the newest. */
export function versionToOpen(versions: readonly BriefRow[]): BriefRow | null {
  return versions.find((row) => row.status === 'draft') ?? versions.find((row) => row.status === 'signed') ?? versions[0] ?? null;
}

function Opened({ briefId }: { briefId: string }) {
  const { client } = useSession();
  return (
    <BriefAssetProvider briefId={briefId} client={client}>
      <BriefEditor key={briefId} briefId={briefId} />
    </BriefAssetProvider>
  );
}

function ProjectBrief({ projectId }: { projectId: string }) {
  const { client } = useSession();
  const role = useRole();
  const versions = useQuery({ queryKey: dataKeys.briefs.versions(projectId), queryFn: () => getBriefVersions(client, projectId) });
  // The same read the editor makes, so an opened brief finds it cached.
  const project = useQuery({ queryKey: dataKeys.projects.detail(projectId), queryFn: () => client.db.getProject(projectId) });
  const gate = readGate([versions], 'Finding this project’s brief…');
  if (gate) return gate;
  const open = versionToOpen(versions.data ?? []);
  if (open) return <Opened briefId={open.id} />;
  const projectGate = readGate([project], 'Finding this project’s brief…');
  if (projectGate) return projectGate;
  const named = project.data ?? null;
  return (
    <div className={PAGE_STACK}>
      {named && (
        <PageHeader
          eyebrow={
            <RecordEyebrow
              backTo="/briefs"
              backLabel="Briefs"
              clientName={named.client_name}
              clientId={named.client_id}
              projectName={named.name}
              projectId={named.id}
            />
          }
          title={named.name}
        />
      )}
      <EmptyState
        icon={FileText}
        title="This project has no brief yet"
        description="Stage 1 is the brief, and nothing downstream can start without it."
        action={
          can(role, 'brief.author') ? (
            <Link to="/briefs/new">
              <Button variant="primary">Start the brief</Button>
            </Link>
          ) : undefined
        }
      />
    </div>
  );
}

export function BriefRoute() {
  const params = useParams({ strict: false }) as { briefId?: string; projectId?: string };
  if (params.briefId) return <Opened briefId={params.briefId} />;
  if (params.projectId) return <ProjectBrief projectId={params.projectId} />;
  return <NewBrief />;
}
