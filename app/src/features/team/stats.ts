import type { ProfileRow } from '@/lib/supabase';

export interface TeamStats {
  readonly members: number;
  readonly active: number;
  /** Owners, active or not. */
  readonly owners: number;
  readonly notActivated: number;
}

/** From the directory already in memory; nothing is fetched. */
export function teamStats(profiles: readonly Pick<ProfileRow, 'role' | 'active'>[]): TeamStats {
  const active = profiles.filter((p) => p.active).length;
  return {
    members: profiles.length,
    active,
    owners: profiles.filter((p) => p.role === 'owner').length,
    notActivated: profiles.length - active,
  };
}
