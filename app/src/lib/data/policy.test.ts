// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { APP_ROLE_NAMES, type AppRoleName } from '@/lib/supabase';
import {
  STUDIO_READ_ROLES,
  STUDIO_WRITE_ROLES,
  WRITE_ROLES,
  policyAllows,
  policyHolders,
  studioPolicyAllows,
  studioReadAllows,
  type StudioWritePolicyName,
  type WritePolicyName,
} from './index';

// The backend's policies, written out as the grid a reviewer checks them by:
// each letter string names the roles holding the policy (o owner, c cm, d dev,
// q qa, r release_manager, k contractor, p partner).
const LETTER: Record<string, AppRoleName> = { o: 'owner', c: 'cm', d: 'dev', q: 'qa', r: 'release_manager', k: 'contractor', p: 'partner' };
const holders = (letters: string) => [...letters].map((l) => LETTER[l]);

const PIPELINE: Record<WritePolicyName, string> = {
  projects_insert: 'oc',
  projects_update: 'ocdr',
  spec_registry_insert: 'o',
  briefs_insert: 'oc',
  briefs_update: 'oc',
  brief_amendments_insert: 'oc',
  brief_assets_insert: 'oc',
  brief_assets_update: 'oc',
  brief_assets_delete: 'oc',
  internal_tests_insert: 'odk',
  qa_reports_insert: 'odq',
  release_handoffs_insert: 'odr',
  release_handoffs_submit: 'od',
  release_handoffs_accept: 'or',
};

const OWNER_CM_TABLES = ['clients', 'client_interactions', 'payments', 'change_orders'];
const OWNER_TABLES = ['costs', 'exchange_rates', 'doc_categories', 'docs', 'pricing_tiers', 'pricing_add_ons', 'pricing_terms', 'tech_stack_categories'];
const STUDIO: Record<string, string> = {
  ...Object.fromEntries(OWNER_CM_TABLES.flatMap((t) => [[`${t}_insert`, 'oc'], [`${t}_update`, 'oc'], [`${t}_delete`, 'o']])),
  client_files_insert: 'oc',
  client_files_delete: 'o',
  ...Object.fromEntries(OWNER_TABLES.flatMap((t) => ['insert', 'update', 'delete'].map((v) => [`${t}_${v}`, 'o']))),
};

describe('pipeline write policies', () => {
  it('name exactly the backend policies', () => {
    expect(Object.keys(WRITE_ROLES).sort()).toEqual(Object.keys(PIPELINE).sort());
  });

  const cases = Object.entries(PIPELINE).flatMap(([policy, letters]) =>
    APP_ROLE_NAMES.map((role) => [policy as WritePolicyName, role, holders(letters).includes(role)] as const),
  );
  it.each(cases)('%s for %s is %s', (policy, role, allowed) => {
    expect(policyAllows(policy, role)).toBe(allowed);
  });

  it('keeps the holders in table order and refuses a null role', () => {
    expect(policyHolders('projects_insert')).toEqual(['owner', 'cm']);
    expect(policyHolders('projects_update')).toEqual(['owner', 'cm', 'dev', 'release_manager']);
    for (const policy of Object.keys(PIPELINE) as WritePolicyName[]) expect(policyAllows(policy, null)).toBe(false);
  });
});

describe('studio write and read policies', () => {
  it('name exactly the backend policies, with no update policy on client files', () => {
    expect(Object.keys(STUDIO_WRITE_ROLES).sort()).toEqual(Object.keys(STUDIO).sort());
    expect('client_files_update' in STUDIO_WRITE_ROLES).toBe(false);
  });

  const cases = Object.entries(STUDIO).flatMap(([policy, letters]) =>
    APP_ROLE_NAMES.map((role) => [policy as StudioWritePolicyName, role, holders(letters).includes(role)] as const),
  );
  it.each(cases)('%s for %s is %s', (policy, role, allowed) => {
    expect(studioPolicyAllows(policy, role)).toBe(allowed);
  });

  it('lets only owner and cm read every studio table, session metrics included', () => {
    expect(Object.keys(STUDIO_READ_ROLES)).toHaveLength(15);
    for (const table of Object.keys(STUDIO_READ_ROLES) as (keyof typeof STUDIO_READ_ROLES)[]) {
      expect(APP_ROLE_NAMES.filter((r) => studioReadAllows(table, r))).toEqual(['owner', 'cm']);
      expect(studioReadAllows(table, null)).toBe(false);
    }
  });
});
