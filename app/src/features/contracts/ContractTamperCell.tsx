import { useQuery } from '@tanstack/react-query';
import { Badge } from '@/components/ui/Badge';
import { useSession } from '@/features/auth/session';
import { checkShaMatch, shaMatchKey } from '@/features/agreements/useAgreementRail';
import type { AgreementRow } from '@/lib/data/agreements';
import { NO_VALUE } from '@/lib/format';

/** The register's Document column: whether a signed contract's stored bytes still hash to what was frozen. */
export function ContractTamperCell({ agreement }: { agreement: AgreementRow }) {
  const { client } = useSession();
  const signed = agreement.status === 'signed';
  const match = useQuery({
    queryKey: shaMatchKey(agreement.id),
    queryFn: () => checkShaMatch(client, agreement),
    enabled: signed,
  });
  if (!signed) return <span>{NO_VALUE}</span>;
  if (match.data === undefined) return <span className="text-fg-muted">checking…</span>;
  if (match.data === null) return <span>{NO_VALUE}</span>;
  return match.data ? <Badge tone="ok">Verified</Badge> : <Badge tone="danger">Mismatch</Badge>;
}
