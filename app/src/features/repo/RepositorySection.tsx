// What the project screen mounts on its repository tab.
import { isDesktopShell } from '@/lib/shell';
import type { AppRoleName } from '@/lib/supabase';
import { canViewRepo } from './gating';
import { RepoTab, type RepoProject } from './RepoTab';
import { NotDesktopNote, RepoFrame } from './RepoTabView';

export interface RepositorySectionProps {
  project: RepoProject;
  role: AppRoleName | null;
}

export function RepositorySection({ project, role }: RepositorySectionProps) {
  if (!canViewRepo(role)) return null;
  if (!isDesktopShell())
    return (
      <RepoFrame bound={false}>
        <NotDesktopNote />
      </RepoFrame>
    );
  return <RepoTab project={project} role={role} />;
}
