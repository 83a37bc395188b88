import type { AppRoleName } from '@/lib/supabase';

// The pipeline tables' write policies, copied from the backend's row-level
// policies so demo mode refuses exactly what live mode refuses. A copy must
// name exactly the policy's roles: never fewer (a door the backend would open
// stays hidden), never more.

export const WRITE_ROLES = {
  projects_insert: ['owner', 'cm'],
  projects_update: ['owner', 'cm', 'dev', 'release_manager'],
  spec_registry_insert: ['owner'],
  briefs_insert: ['owner', 'cm'],
  briefs_update: ['owner', 'cm'],
  brief_amendments_insert: ['owner', 'cm'],
  brief_assets_insert: ['owner', 'cm'],
  brief_assets_update: ['owner', 'cm'],
  brief_assets_delete: ['owner', 'cm'],
  internal_tests_insert: ['owner', 'dev', 'contractor'],
  qa_reports_insert: ['owner', 'dev', 'qa'],
  release_handoffs_insert: ['owner', 'dev', 'release_manager'],
  // The two halves of the backend's one release-handoff update policy, split by target status.
  release_handoffs_submit: ['owner', 'dev'],
  release_handoffs_accept: ['owner', 'release_manager'],
} as const satisfies Record<string, readonly AppRoleName[]>;

export type WritePolicyName = keyof typeof WRITE_ROLES;

/** The `brief-assets` bucket's policies. */
export const STORAGE_ROLES = {
  'brief-assets insert': ['owner', 'cm'],
  'brief-assets delete': ['owner', 'cm'],
} as const satisfies Record<string, readonly AppRoleName[]>;

export function policyAllows(policy: WritePolicyName, role: AppRoleName | null | undefined): boolean {
  if (role == null) return false;
  return (WRITE_ROLES[policy] as readonly AppRoleName[]).includes(role);
}

/** The policy's roles in table order, for refusal sentences and disabled-control notes. */
export function policyHolders(policy: WritePolicyName): readonly AppRoleName[] {
  return WRITE_ROLES[policy];
}
