// The briefs data module: the project's brief versions through the read surface.
import { byVersionNewestFirst } from '@/lib/brief';
import type { BriefRow, TolvaranClient } from '@/lib/supabase';

/** Every version of the project, newest first by number ("1.10" before "1.9"), never by text. */
export async function getBriefVersions(client: TolvaranClient, projectId: string): Promise<BriefRow[]> {
  const rows = await client.db.listBriefs(projectId);
  return [...rows].sort(byVersionNewestFirst);
}
