import { useMemo } from 'react';
import { useQuery } from '@tanstack/react-query';
import { useSession } from '@/features/auth/session';
import { listStudioSignedIds, type AgreementStatus } from '@/lib/data/agreements';
import { dataKeys } from '@/lib/data/keys';

interface ContractRef {
  readonly id: string;
  readonly status: string;
}

const NONE: ReadonlySet<string> = new Set();

/**
 * Which of `contracts` in `status` the studio has countersigned. Undefined
 * while the contracts or the answer are still out (or the read is off), so a
 * caller never mistakes "not known yet" for "not countersigned"; an empty set
 * when none is in that status.
 */
export function useStudioSignedIds(
  contracts: readonly ContractRef[] | undefined,
  status: AgreementStatus,
  enabled: boolean,
): ReadonlySet<string> | undefined {
  const { client } = useSession();
  const ids = useMemo(() => (contracts ?? []).filter((c) => c.status === status).map((c) => c.id), [contracts, status]);
  const signed = useQuery({
    queryKey: dataKeys.agreements.studioSignedIds(ids),
    queryFn: () => listStudioSignedIds(client, ids),
    enabled: enabled && ids.length > 0,
  });
  return useMemo(() => {
    if (!enabled || !contracts) return undefined;
    return ids.length === 0 ? NONE : signed.data;
  }, [enabled, contracts, ids.length, signed.data]);
}
