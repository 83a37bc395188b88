import type { AppRoleName } from '@/lib/supabase';

/** A stage of the seven-stage pipeline. Stage 0 exists only as the from-stage of a creation receipt. */
export type PipelineStage = 1 | 2 | 3 | 4 | 5 | 6 | 7;

export const STAGE_NAMES: Readonly<Record<PipelineStage, string>> = {
  1: 'Brief',
  2: 'Planning',
  3: 'Build',
  4: 'Developer testing',
  5: 'QA review',
  6: 'Release',
  7: 'Retrospective',
};

/** The pipeline's role vocabulary: every studio role, never `partner`. */
export type AppRole = Exclude<AppRoleName, 'partner'>;

export const PIPELINE_ROLES: readonly AppRole[] = ['owner', 'cm', 'dev', 'qa', 'release_manager', 'contractor'];

/** Who may advance a project into each stage (the move from N−1 to N). */
export const FORWARD_ROLES: Readonly<Record<Exclude<PipelineStage, 1>, readonly AppRole[]>> = {
  2: ['owner', 'cm', 'dev'],
  3: ['owner', 'dev'],
  4: ['owner', 'dev'],
  5: ['owner', 'dev'],
  6: ['owner', 'release_manager'],
  7: ['owner'],
};

export interface BouncePair {
  readonly from: PipelineStage;
  readonly to: PipelineStage;
  readonly roles: readonly AppRole[];
}

/**
 * The four sanctioned backward moves. A bounce belongs to whoever found the
 * defect, not to the owner of the stage re-entered.
 */
export const BOUNCE_PAIRS: readonly BouncePair[] = [
  { from: 2, to: 1, roles: ['owner', 'cm', 'dev'] },
  { from: 3, to: 2, roles: ['owner', 'dev'] },
  { from: 5, to: 4, roles: ['owner', 'dev', 'qa'] },
  { from: 6, to: 5, roles: ['owner', 'release_manager'] },
];

export function isPipelineStage(n: unknown): n is PipelineStage {
  return typeof n === 'number' && Number.isInteger(n) && n >= 1 && n <= 7;
}

export function isBounce(from: number, to: number): boolean {
  return BOUNCE_PAIRS.some((p) => p.from === from && p.to === to);
}

/**
 * The one crossing from `AppRoleName` into the pipeline's vocabulary, by
 * membership: a partner, or anything unknown, has no pipeline role.
 */
export function asPipelineRole(role: AppRoleName | string | null | undefined): AppRole | null {
  if (role == null) return null;
  return (PIPELINE_ROLES as readonly string[]).includes(role) ? (role as AppRole) : null;
}

/**
 * The pipeline role a profile acts with at the gate. The backend re-reads the
 * caller's profile and treats a missing or inactive one as having no role, so
 * an inactive profile is narrowed to null here too, whatever its role column says.
 */
export function pipelineRoleOf(
  profile: { readonly role: AppRoleName | string | null; readonly active?: boolean | null } | null | undefined,
): AppRole | null {
  if (!profile || profile.active === false) return null;
  return asPipelineRole(profile.role);
}

/**
 * The roles of a move as the gate looks them up: a sanctioned bounce's roles,
 * otherwise the forward table for the target (the gate asks this only after
 * its sequence check, so the lookup is only ever made for from + 1).
 */
export function gateMoveRoles(from: number, to: number): readonly AppRole[] {
  const bounce = BOUNCE_PAIRS.find((p) => p.from === from && p.to === to);
  if (bounce) return bounce.roles;
  if (isPipelineStage(to) && to !== 1) return FORWARD_ROLES[to];
  return [];
}
