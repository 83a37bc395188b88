import type { AppRoleName } from '@/lib/supabase';

/** The one place a role is printed for a person; the key order is the display order. */
export const ROLE_LABELS: Readonly<Record<AppRoleName, string>> = {
  owner: 'Owner',
  cm: 'Client Manager',
  dev: 'Developer',
  qa: 'QA',
  release_manager: 'Release Manager',
  contractor: 'Contractor',
  partner: 'Partner',
};

/** Every role in label order (the Team screen's role options, the role switcher). */
export const ROLES_IN_ORDER = Object.keys(ROLE_LABELS) as AppRoleName[];
