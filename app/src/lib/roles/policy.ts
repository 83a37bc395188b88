import type { AppRoleName } from '@/lib/supabase';

/**
 * What the interface offers each role. These restate rules the backend
 * already enforces (row policies, stored procedures); hiding a control is a
 * courtesy, showing one enabled that the backend refuses is a fault.
 */
export type Capability =
  | 'agreements.manage'
  | 'audit.view'
  | 'brain.view'
  | 'brain.edit'
  | 'clients.manage'
  | 'clients.delete'
  | 'costs.view'
  | 'costs.manage'
  | 'insights.view'
  | 'reference.view'
  | 'reference.edit'
  | 'brief.author'
  | 'economics.view'
  | 'evidence.import'
  | 'handoff.import'
  | 'github.connect'
  | 'portal.view'
  | 'project.create'
  | 'project.economics.write'
  | 'qa.run'
  | 'repo.controls'
  | 'repo.view'
  | 'settings.write'
  | 'team.manage';

const OWNER_CM: readonly AppRoleName[] = ['owner', 'cm'];
const OWNER: readonly AppRoleName[] = ['owner'];
const STAFF: readonly AppRoleName[] = ['owner', 'cm', 'dev', 'qa', 'release_manager', 'contractor'];

/** Every capability and the roles holding it, listed in role order. */
export const POLICY: Readonly<Record<Capability, readonly AppRoleName[]>> = {
  'agreements.manage': OWNER_CM,
  'audit.view': OWNER_CM,
  'brain.view': OWNER_CM,
  'brain.edit': OWNER,
  'clients.manage': OWNER_CM,
  'clients.delete': OWNER,
  'costs.view': OWNER_CM,
  'costs.manage': OWNER,
  'insights.view': OWNER_CM,
  'reference.view': OWNER_CM,
  'reference.edit': OWNER,
  'brief.author': OWNER_CM,
  'economics.view': OWNER_CM,
  // A contractor imports the internal test it wrote, not a hand-over pack;
  // a release manager imports the handoff, not somebody's QA report.
  'evidence.import': ['owner', 'dev', 'qa', 'contractor'],
  'handoff.import': ['owner', 'dev', 'release_manager'],
  // Machine-local: every staff role, never the partner.
  'github.connect': STAFF,
  'portal.view': ['partner'],
  'project.create': OWNER_CM,
  'project.economics.write': OWNER_CM,
  'qa.run': ['owner', 'dev', 'qa'],
  'repo.controls': ['owner', 'dev'],
  'repo.view': ['owner', 'cm', 'dev'],
  'settings.write': STAFF,
  'team.manage': OWNER,
};

/** Whether the role may see the action; nobody may while the role is unknown. */
export function can(role: AppRoleName | null | undefined, capability: Capability): boolean {
  if (!role) return false;
  return POLICY[capability].includes(role);
}

/** The roles that hold a capability, in the table's order. */
export function holders(capability: Capability): readonly AppRoleName[] {
  return POLICY[capability];
}
