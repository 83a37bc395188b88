// What the repository section and the GitHub block offer a role. The
// refusals that count are git's, GitHub's and the native commands'.
import { can } from '@/lib/roles';
import type { AppRoleName } from '@/lib/supabase';

type Role = AppRoleName | null | undefined;

export const canViewRepo = (role: Role) => can(role, 'repo.view');
export const canWriteRepo = (role: Role) => can(role, 'repo.controls');
export const canConnectGithub = (role: Role) => can(role, 'github.connect');
