// /contracts and /contracts/$agreementId: every contract on the signing rail,
// and one contract on the same card the project screen uses.
import { useMemo, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useNavigate, useParams, useSearch } from '@tanstack/react-router';
import { ArrowLeft, Plus } from 'lucide-react';
import { PageHeader } from '@/components/layout/PageHeader';
import { readGate } from '@/components/layout/readGate';
import { StatRow, StatTile } from '@/components/layout/StatTile';
import { Avatar } from '@/components/ui/Avatar';
import { Badge } from '@/components/ui/Badge';
import { Button } from '@/components/ui/Button';
import { EmptyState } from '@/components/ui/EmptyState';
import { FieldRow } from '@/components/ui/field';
import { Select } from '@/components/ui/Select';
import { Table, type TableColumn } from '@/components/ui/Table';
import type { TableSortState } from '@/components/ui/tableSort';
import { TextInput } from '@/components/ui/TextInput';
import { PAGE_STACK } from '@/components/ui/variants';
import { useSession } from '@/features/auth/session';
import { AgreementCard } from '@/features/agreements/AgreementCard';
import { useAgreementRail } from '@/features/agreements/useAgreementRail';
import { liveAgreement, listContracts, type AgreementBundle, type AgreementRow, type AgreementStatus, type AgreementSubjectKind } from '@/lib/data/agreements';
import { dataKeys, invalidateContracts } from '@/lib/data/keys';
import { houseDateTime, NO_VALUE } from '@/lib/format';
import { can } from '@/lib/roles';
import type { ContractsSearch } from '@/lib/routeSearch';
import { ContractTamperCell } from './ContractTamperCell';
import {
  CONTRACT_KIND_ORDER,
  CONTRACT_KIND_PILL_LABEL,
  CONTRACT_STATUS_LABEL,
  CONTRACT_STATUS_ORDER,
  contractCounterparty,
  contractStats,
  contractStatusTone,
  contractTitle,
  findContractBundle,
  matchesContractFilters,
  sortContracts,
  type ContractSortKey,
} from './model';
import { NewContractDialog } from './NewContractDialog';
import { useStudioSignedIds } from './useStudioSignedIds';

const BACK = '#/contracts';

export function ContractsRoute() {
  const params = useParams({ strict: false }) as { agreementId?: string };
  return params.agreementId ? <ContractDetailRoute agreementId={params.agreementId} /> : <ContractsListRoute />;
}

function useContracts() {
  const { client, session } = useSession();
  const allowed = can(session?.profile.role ?? null, 'agreements.manage');
  const contracts = useQuery({ queryKey: dataKeys.agreements.contracts(), queryFn: () => listContracts(client), enabled: allowed });
  return { allowed, contracts, role: session?.profile.role ?? null };
}

export function ContractsListRoute() {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as ContractsSearch;
  const { allowed, contracts } = useContracts();
  const [text, setText] = useState('');
  const [sort, setSort] = useState<TableSortState | null>({ key: 'title', direction: 'asc' });
  const [creating, setCreating] = useState(false);
  const now = useMemo(() => new Date(), []);

  const rows = useMemo(() => (contracts.data ?? []).map((bundle) => bundle.agreement), [contracts.data]);
  const studioSignedIds = useStudioSignedIds(rows, 'draft', allowed);
  if (!allowed) return null;

  const setSearch = (patch: Partial<ContractsSearch>) =>
    void navigate({ to: '/contracts', search: (prev: ContractsSearch) => ({ ...prev, ...patch }) as never, replace: true });
  const stats = contractStats(rows, studioSignedIds ?? new Set(), now);
  const filters = { kind: search.kind, status: search.status, search: text };
  const shown = rows.filter((row) => matchesContractFilters(row, filters));
  const ordered = sort ? sortContracts(shown, sort.key as ContractSortKey, sort.direction) : shown;
  const anyFilter = search.kind !== undefined || search.status !== undefined || text !== '';

  const columns: TableColumn<AgreementRow>[] = [
    { key: 'kind', header: 'Kind', sortable: true, cell: (row) => <Badge variant="outline">{CONTRACT_KIND_PILL_LABEL[row.subject_kind]}</Badge> },
    {
      key: 'title',
      header: 'Title',
      sortable: true,
      cell: (row) => (
        // Wraps between words; only a word longer than the column itself is broken.
        <a href={`#/contracts/${row.id}`} dir="auto" className="text-accent-text [overflow-wrap:break-word] hover:underline">
          {contractTitle(row)}
        </a>
      ),
    },
    {
      key: 'counterparty',
      header: 'Counterparty',
      sortable: true,
      cell: (row) => (
        <span className="inline-flex items-center gap-2">
          <Avatar name={contractCounterparty(row)} id={row.counterparty_profile_id ?? row.counterparty_client_id ?? contractCounterparty(row)} silent />
          <span dir="auto">{contractCounterparty(row)}</span>
        </span>
      ),
    },
    { key: 'version', header: 'Version', sortable: true, mono: true, cell: (row) => `v${row.version}` },
    { key: 'status', header: 'Status', sortable: true, cell: (row) => <Badge tone={contractStatusTone(row.status)}>{CONTRACT_STATUS_LABEL[row.status]}</Badge> },
    {
      key: 'signed',
      header: 'Signed',
      sortable: true,
      // A date-time reads as one value, so it never breaks over lines; a step
      // smaller, it leaves the titles their words in the smallest window.
      cell: (row) => <span className="whitespace-nowrap text-sm">{row.signed_at ? houseDateTime(row.signed_at) : NO_VALUE}</span>,
    },
    { key: 'document', header: 'Document', cell: (row) => <ContractTamperCell agreement={row} /> },
  ];

  return (
    <div className={PAGE_STACK}>
      <PageHeader
        title="Contracts"
        description="One rail, three counterparties — client service agreements, referral partner agreements, employment contracts and the studio's own internal ones."
        actions={
          <Button iconStart={Plus} onClick={() => setCreating(true)}>
            New contract
          </Button>
        }
        stats={
          <StatRow>
            <StatTile label="Awaiting your signature" value={stats.awaitingYourSignature} tone={stats.awaitingYourSignature > 0 ? 'warn' : 'neutral'} />
            <StatTile label="Out for signature" value={stats.outForSignature} />
            <StatTile label="Signed this quarter" value={stats.signedThisQuarter} />
            <StatTile label="Declined / void" value={stats.declinedOrVoid} />
          </StatRow>
        }
      />
      <div className="flex flex-wrap items-end gap-3">
        <FieldRow id="contracts-kind" label="Kind">
          <Select
            options={[{ value: '', label: 'All kinds' }, ...CONTRACT_KIND_ORDER.map((kind) => ({ value: kind, label: CONTRACT_KIND_PILL_LABEL[kind] }))]}
            value={search.kind ?? ''}
            onChange={(event) => setSearch({ kind: (event.target.value || undefined) as AgreementSubjectKind | undefined })}
          />
        </FieldRow>
        <FieldRow id="contracts-status" label="Status">
          <Select
            options={[{ value: '', label: 'All statuses' }, ...CONTRACT_STATUS_ORDER.map((status) => ({ value: status, label: CONTRACT_STATUS_LABEL[status] }))]}
            value={search.status ?? ''}
            onChange={(event) => setSearch({ status: (event.target.value || undefined) as AgreementStatus | undefined })}
          />
        </FieldRow>
        <FieldRow id="contracts-search" label="Counterparty">
          <TextInput placeholder="Search by name" value={text} onChange={(event) => setText(event.target.value)} />
        </FieldRow>
        {anyFilter && (
          <Button
            variant="ghost"
            onClick={() => {
              setText('');
              void navigate({ to: '/contracts', search: {} as never, replace: true });
            }}
          >
            Clear filters
          </Button>
        )}
      </div>
      {readGate([contracts], 'Reading the contracts…') ?? (
        <section className="flex flex-col gap-2">
          <h2 className="font-medium">
            Contracts <span className="font-mono text-sm text-fg-muted">{ordered.length}</span>
          </h2>
          <Table
            caption="Contracts"
            // Seven columns whose headers and badges never wrap, beside titles that wrap only between
            // words: a little less padding keeps them all in the smallest window.
            className="[&_:is(th,td)]:px-2"
            columns={columns}
            rows={ordered}
            rowKey={(row) => row.id}
            sort={sort}
            onSortChange={setSort}
            empty={<EmptyState title="No contracts here" description="Nothing matches these filters yet — try clearing them, or draft a new contract." />}
          />
        </section>
      )}
      <NewContractDialog
        open={creating}
        onClose={() => setCreating(false)}
        onCreated={(agreementId) => {
          setCreating(false);
          void invalidateContracts(queryClient);
          void navigate({ to: '/contracts/$agreementId', params: { agreementId }, search: {} as never });
        }}
      />
    </div>
  );
}

function BackLink() {
  return (
    <a href={BACK} className="inline-flex items-center gap-1 text-sm text-accent-text hover:underline">
      <ArrowLeft size={12} aria-hidden="true" />
      Back to Contracts
    </a>
  );
}

export function ContractDetailRoute({ agreementId }: { agreementId: string }) {
  const { allowed, contracts, role } = useContracts();
  if (!allowed) return null;
  const gate = readGate([contracts], 'Reading the contract…');
  if (gate) return gate;
  const bundle = findContractBundle(contracts.data ?? [], agreementId);
  if (bundle === null) {
    return (
      <div className={PAGE_STACK}>
        <BackLink />
        <EmptyState title="There is no contract with this id." />
      </div>
    );
  }
  return <ContractPage key={agreementId} bundle={bundle} role={role} />;
}

function ContractPage({ bundle, role }: { bundle: AgreementBundle; role: ReturnType<typeof useContracts>['role'] }) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const { agreement } = bundle;
  const kind = CONTRACT_KIND_PILL_LABEL[agreement.subject_kind];
  const rail = useAgreementRail({
    bundles: [bundle],
    project: null,
    enabled: true,
    settle: () => invalidateContracts(queryClient),
    voidToast: 'Contract voided',
    onSuperseded: (next) => void navigate({ to: '/contracts/$agreementId', params: { agreementId: next.id }, search: {} as never }),
  });
  const live = liveAgreement([bundle])?.agreement;
  return (
    <div className={PAGE_STACK}>
      <PageHeader
        eyebrow={kind}
        title={contractTitle(agreement)}
        description={`With ${contractCounterparty(agreement)}.`}
        facts={<span className="font-mono text-sm">v{agreement.version}</span>}
        actions={<BackLink />}
      />
      <AgreementCard
        key={`${agreement.id}:${live?.updated_at ?? agreement.updated_at}`}
        role={role}
        bundles={[bundle]}
        project={null}
        heading={`${kind} contract`}
        headingMeta="owner and Client Manager only"
        contactPrefill=""
        {...rail}
      />
    </div>
  );
}
