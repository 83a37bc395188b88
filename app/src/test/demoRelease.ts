// Moves the demo's planning build through Release at a chosen moment, for
// tests of what a Release transition triggers.
import { DEMO_IDS as ID, demoState } from '@/lib/demo';

/** Records the planning build's move from stage 5 to Release `daysAgo` days ago. */
export function releasePlanningBuild(transitionId: string, daysAgo: number): void {
  demoState().transitions.push({
    id: transitionId,
    project_id: ID.projectPlanning,
    from_stage: 5,
    to_stage: 6,
    actor_id: ID.ownerProfile,
    actor_role: 'owner',
    note: null,
    evidence: {},
    created_at: new Date(Date.now() - daysAgo * 86_400_000).toISOString(),
  });
}
