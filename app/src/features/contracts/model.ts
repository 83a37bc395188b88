// The contracts register's labels, filters, sorting and counts; the home hub
// and the command palette read them too.
import type { Tone } from '@/components/ui/variants';
import type { AgreementBundle, AgreementRow, AgreementStatus, AgreementSubjectKind } from '@/lib/data/agreements';

export const CONTRACT_KIND_ORDER: readonly AgreementSubjectKind[] = ['client', 'partner', 'employment', 'internal'];
export const CONTRACT_KIND_PILL_LABEL: Readonly<Record<AgreementSubjectKind, string>> = {
  client: 'Client',
  partner: 'Partner',
  employment: 'Employment',
  internal: 'Internal',
};

export const CONTRACT_STATUS_ORDER: readonly AgreementStatus[] = ['draft', 'sent', 'viewed', 'signed', 'declined', 'void'];
export const CONTRACT_STATUS_LABEL: Readonly<Record<AgreementStatus, string>> = {
  draft: 'Draft',
  sent: 'Sent',
  viewed: 'Viewed',
  signed: 'Signed',
  declined: 'Declined',
  void: 'Void',
};

export function contractStatusTone(status: AgreementStatus): Tone {
  if (status === 'signed') return 'ok';
  if (status === 'viewed' || status === 'declined') return 'warn';
  if (status === 'void') return 'danger';
  return 'neutral';
}

export type ContractCounterpartyMode = 'project' | 'partner_profile' | 'staff_profile' | 'internal';

export interface ContractTemplate {
  readonly key: string;
  readonly subjectKind: AgreementSubjectKind;
  readonly label: string;
  readonly defaultTitle: string;
  readonly counterpartyMode: ContractCounterpartyMode;
  readonly description: string;
}

export const CONTRACT_TEMPLATES: readonly ContractTemplate[] = [
  { key: 'service', subjectKind: 'client', label: 'Service Agreement', defaultTitle: '', counterpartyMode: 'project', description: 'A build for a client project — prefilled exactly as the project tab does today.' },
  { key: 'referral_partner', subjectKind: 'partner', label: 'Referral Partner Agreement', defaultTitle: 'Referral Partner Agreement', counterpartyMode: 'partner_profile', description: 'Commission terms with someone who refers clients — a profile, or a name and contact.' },
  { key: 'employment', subjectKind: 'employment', label: 'Employment Agreement', defaultTitle: 'Employment Agreement', counterpartyMode: 'staff_profile', description: 'A staff member, on payroll — a profile, or a name and contact for a new hire.' },
  { key: 'contractor', subjectKind: 'employment', label: 'Contractor Agreement', defaultTitle: 'Contractor Agreement', counterpartyMode: 'staff_profile', description: 'A staff member working as a contractor — same rail as employment, different paper.' },
  { key: 'shareholders', subjectKind: 'internal', label: "Shareholders' Agreement", defaultTitle: "Shareholders' Agreement", counterpartyMode: 'internal', description: 'The studio’s own ownership terms — a contract Tolvaran has with itself.' },
  { key: 'other_internal', subjectKind: 'internal', label: 'Other internal', defaultTitle: '', counterpartyMode: 'internal', description: 'Any other internal contract — the title is typed.' },
];

export interface ContractFilters {
  readonly kind?: AgreementSubjectKind;
  readonly status?: AgreementStatus;
  readonly search?: string;
}

export type ContractSortKey = 'kind' | 'title' | 'counterparty' | 'version' | 'status' | 'signed';
export type SortDirection = 'asc' | 'desc';

export interface ContractStats {
  readonly awaitingYourSignature: number;
  readonly outForSignature: number;
  readonly signedThisQuarter: number;
  readonly declinedOrVoid: number;
}

export const contractTitle = (row: AgreementRow): string => row.project_name;
export const contractCounterparty = (row: AgreementRow): string => row.client_name;

export function matchesContractFilters(row: AgreementRow, filters: ContractFilters): boolean {
  if (filters.kind !== undefined && row.subject_kind !== filters.kind) return false;
  if (filters.status !== undefined && row.status !== filters.status) return false;
  const search = (filters.search ?? '').trim().toLowerCase();
  return search === '' || contractCounterparty(row).toLowerCase().includes(search);
}

const STATUS_RANK: Readonly<Record<AgreementStatus, number>> = { draft: 0, sent: 1, viewed: 2, signed: 3, declined: 4, void: 5 };

export function sortContracts(rows: readonly AgreementRow[], key: ContractSortKey, direction: SortDirection = 'asc'): AgreementRow[] {
  const text = (a: string, b: string) => a.localeCompare(b);
  const compare: Record<ContractSortKey, (a: AgreementRow, b: AgreementRow) => number> = {
    kind: (a, b) => text(a.subject_kind, b.subject_kind),
    title: (a, b) => text(contractTitle(a), contractTitle(b)),
    counterparty: (a, b) => text(contractCounterparty(a), contractCounterparty(b)),
    version: (a, b) => a.version - b.version,
    status: (a, b) => STATUS_RANK[a.status] - STATUS_RANK[b.status],
    signed: (a, b) => {
      const x = a.signed_at ?? '';
      const y = b.signed_at ?? '';
      return x < y ? -1 : x > y ? 1 : 0;
    },
  };
  const sorted = [...rows].sort(compare[key]);
  return direction === 'desc' ? sorted.reverse() : sorted;
}

function quarterOf(date: Date): number {
  return date.getUTCFullYear() * 4 + Math.floor(date.getUTCMonth() / 3);
}

export function contractStats(rows: readonly AgreementRow[], studioSignedIds: ReadonlySet<string>, now: Date = new Date()): ContractStats {
  const current = quarterOf(now);
  let awaitingYourSignature = 0;
  let outForSignature = 0;
  let signedThisQuarter = 0;
  let declinedOrVoid = 0;
  for (const row of rows) {
    if (row.status === 'draft' && !studioSignedIds.has(row.id)) awaitingYourSignature += 1;
    else if (row.status === 'sent' || row.status === 'viewed') outForSignature += 1;
    else if (row.status === 'signed') {
      const at = row.signed_at === null ? Number.NaN : Date.parse(row.signed_at);
      if (Number.isFinite(at) && quarterOf(new Date(at)) === current) signedThisQuarter += 1;
    } else if (row.status === 'declined' || row.status === 'void') declinedOrVoid += 1;
  }
  return { awaitingYourSignature, outForSignature, signedThisQuarter, declinedOrVoid };
}

const FOUNDERS_TITLE = CONTRACT_TEMPLATES.find((t) => t.key === 'shareholders')!.defaultTitle;

export function hasSignedFoundersAgreement(rows: readonly AgreementRow[]): boolean {
  return rows.some((row) => row.subject_kind === 'internal' && row.status === 'signed' && contractTitle(row) === FOUNDERS_TITLE);
}

export function findContractBundle(bundles: readonly AgreementBundle[], id: string): AgreementBundle | null {
  return bundles.find((bundle) => bundle.agreement.id === id) ?? null;
}
