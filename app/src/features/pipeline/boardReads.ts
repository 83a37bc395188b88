// The board's workspace-wide reads, named once: the board observes them and
// the frame fills the cache with them ahead of a visit, so the board's first
// render already holds its answers and paints in one commit.
import type { QueryClient } from '@tanstack/react-query';
import { dataKeys, listContracts, listProjects, listStudioSignedIds } from '@/lib/data';
import { can } from '@/lib/roles';
import type { AppRoleName, TolvaranClient } from '@/lib/supabase';
import { devFillProjects } from './devFill';
import { firstBoard } from './firstLayout';

export const projectsRead = (client: TolvaranClient) => ({
  queryKey: dataKeys.projects.list(),
  queryFn: () => listProjects(client),
});

export const profilesRead = (client: TolvaranClient) => ({
  queryKey: dataKeys.profiles.list(),
  queryFn: () => client.db.listProfiles(),
});

export const ledgerRead = (client: TolvaranClient) => ({
  queryKey: dataKeys.payments.list(),
  queryFn: () => client.db.listPayments(),
});

export const contractsRead = (client: TolvaranClient) => ({
  queryKey: dataKeys.agreements.contracts('client'),
  queryFn: () => listContracts(client, 'client'),
});

/** The ids of the signed contracts, whose countersignatures the board asks for. */
export function signedIds(contracts: readonly { readonly id: string; readonly status: string }[]): string[] {
  return contracts.filter((c) => c.status === 'signed').map((c) => c.id);
}

export const countersignedRead = (client: TolvaranClient, ids: readonly string[]) => ({
  queryKey: dataKeys.agreements.studioSignedIds(ids),
  queryFn: () => listStudioSignedIds(client, ids),
});

/**
 * Reads what the board's first render needs into the cache (answers already
 * there and fresh are kept), as the role may read it, and lays out the
 * lanes it will draw first. The people behind the avatars are left to the
 * board (nothing waits on them), so a frame that never shows the board
 * reads no profiles. A failed read is left for the board to meet and report.
 */
export async function prepareBoard(queryClient: QueryClient, client: TolvaranClient, role: AppRoleName | null): Promise<void> {
  const reads: Promise<unknown>[] = [
    queryClient.ensureQueryData(projectsRead(client)).then((rows) => firstBoard(devFillProjects(rows))),
  ];
  if (can(role, 'project.economics.write')) reads.push(queryClient.ensureQueryData(ledgerRead(client)));
  if (can(role, 'agreements.manage')) {
    reads.push(
      queryClient.ensureQueryData(contractsRead(client)).then((bundles) => {
        const ids = signedIds(bundles.map((b) => b.agreement));
        return ids.length > 0 ? queryClient.ensureQueryData(countersignedRead(client, ids)) : undefined;
      }),
    );
  }
  await Promise.allSettled(reads);
}
