// The hub's one to-do list and the role's builds, derived on every render
// from rows the role can already read, through the derivations the owning
// screens use. Pure: no clock of its own, no reads.
import { needsYouToday } from '@/features/clients/derive';
import { contractStats, hasSignedFoundersAgreement } from '@/features/contracts/model';
import { staleRefreshableCurrencies } from '@/features/costs/model';
import { remedyFor } from '@/features/pipeline/refusal';
import { isStalled } from '@/features/pipeline/model';
import {
  isArchived,
  overdueQueue,
  toInvoice,
  unamendedOrders,
  type AgreementBundle,
  type OverdueRow,
  type ScheduleTransition,
} from '@/lib/data';
import type { GatePrediction } from '@/lib/gates';
import { formatMoney } from '@/lib/money';
import { counted, houseDate } from '@/lib/format';
import type { AppRoleName, ChangeOrderRow, ClientRow, ExchangeRateRow, PaymentRow, ProjectRow } from '@/lib/supabase';

export type NeedsGroupId = 'money' | 'paper' | 'work' | 'relationships' | 'housekeeping';

/** Ordered by what the studio loses by ignoring them. */
export const NEEDS_GROUP_ORDER: readonly NeedsGroupId[] = ['money', 'paper', 'work', 'relationships', 'housekeeping'];

export const NEEDS_GROUP_LABELS: Readonly<Record<NeedsGroupId, string>> = {
  money: 'Money',
  paper: 'Paper',
  work: 'Work',
  relationships: 'Relationships',
  housekeeping: 'Housekeeping',
};

export type NeedsSeverity = 'urgent' | 'attention' | 'calm';

export const SEVERITY_ORDER: Readonly<Record<NeedsSeverity, number>> = { urgent: 0, attention: 1, calm: 2 };

/** Each member one real address; a destination outside this set cannot be drawn. */
export type NeedsDestination =
  | { readonly at: 'clients'; readonly focus?: 'register' | 'payments' | 'retainers' | 'billing' }
  | { readonly at: 'client'; readonly clientId: string }
  | { readonly at: 'project'; readonly projectId: string }
  | { readonly at: 'contracts'; readonly kind?: 'client' | 'partner' | 'employment' | 'internal' }
  | { readonly at: 'contract'; readonly agreementId: string }
  | { readonly at: 'briefs' }
  | { readonly at: 'evidence' }
  | { readonly at: 'costs' }
  | { readonly at: 'pipeline' };

export interface NeedsRow {
  /** Stable across renders: the derivation and the source row. */
  readonly key: string;
  readonly group: NeedsGroupId;
  readonly title: string;
  /** Why it is here, one clause, never a bare code or count. */
  readonly detail: string;
  readonly severity: NeedsSeverity;
  /** The screen that resolves it, never one that merely mentions it. */
  readonly to: NeedsDestination;
  /** The words on the link. */
  readonly action: string;
}

/** A gate question asked and answered red; no verdict means the question was not asked, or came back green. */
export interface GateVerdict {
  readonly toStage: number;
  readonly failing: readonly string[];
}

export type HubProject = Pick<
  ProjectRow,
  'id' | 'name' | 'client_name' | 'client_id' | 'stage' | 'status' | 'cm_id' | 'dev_id' | 'client_monthly_price' | 'currency'
>;

export interface NeedsInput {
  readonly role: AppRoleName | null;
  /** The acting person, or null before the session lands. */
  readonly profileId: string | null;
  readonly now: Date;
  readonly clients: readonly ClientRow[];
  readonly projects: readonly HubProject[];
  /**
   * The stored ledger with derived due dates; absent until read, which gives
   * no money row (an unread ledger would make every retainer look owed).
   */
  readonly payments?: readonly PaymentRow[];
  /** The same plus this period's derived retainers: what the overdue rows come from. */
  readonly ledgerWithRetainers?: readonly PaymentRow[];
  readonly orders: readonly ChangeOrderRow[];
  readonly transitions: readonly ScheduleTransition[];
  /** Every contract, newest first; absent while the read is in flight or not made, which gives no contract row. */
  readonly contracts?: readonly AgreementBundle[];
  /** The draft contracts that carry the studio's signature; absent until known, which holds the countersign row. */
  readonly studioSignedIds?: ReadonlySet<string>;
  /** Absent when not read: a missing rate list is not a stale one. */
  readonly rates?: readonly ExchangeRateRow[];
  readonly daysInStage: ReadonlyMap<string, number>;
  readonly gates: ReadonlyMap<string, GateVerdict>;
}

export const CONTRACTOR_STAGES: readonly number[] = [3, 4];
export const STUDIO_READERS: readonly AppRoleName[] = ['owner', 'cm'];
/** The owner is left out: the owner's builds are the whole board, and its stall rows say much the same. */
export const GATE_ROLES: readonly AppRoleName[] = ['cm', 'dev', 'qa', 'release_manager', 'contractor'];

/** Whether the role moves a build out of that stage. */
export function ownsStage(role: AppRoleName | null, stage: number): boolean {
  switch (role) {
    case 'owner':
      return true;
    case 'contractor':
      return CONTRACTOR_STAGES.includes(stage);
    case 'cm':
      return stage === 1;
    case 'dev':
      return stage >= 1 && stage <= 5;
    case 'qa':
      return stage === 5;
    case 'release_manager':
      return stage === 6;
    default:
      return false;
  }
}

/**
 * Assignment or stewardship: assignment alone would give a release manager
 * nothing (nothing assigns one), stewardship alone would hide a build
 * assigned to somebody outside the stages their role moves.
 */
export function myBuilds<P extends HubProject>(
  role: AppRoleName | null,
  profileId: string | null,
  projects: readonly P[],
  daysInStage: ReadonlyMap<string, number>,
): P[] {
  if (role === null || role === 'partner') return [];
  const assigned = (p: P) => profileId !== null && (p.cm_id === profileId || p.dev_id === profileId);
  return projects
    .filter((p) => !isArchived(p) && (assigned(p) || ownsStage(role, p.stage)))
    .map((p) => ({ p, days: daysInStage.get(p.id) ?? 0 }))
    .sort((a, b) => b.days - a.days || a.p.name.localeCompare(b.p.name))
    .map(({ p }) => p);
}

/**
 * A prediction's failing checks as things to do: the remedy's imperative, or
 * failing one, the check's label. A prediction with nothing failing is no verdict.
 */
export function gateVerdict(prediction: Pick<GatePrediction, 'toStage' | 'checks'>): GateVerdict | null {
  const failing = prediction.checks.filter((c) => !c.ok).map((c) => remedyFor(c.code)?.action ?? c.label);
  return failing.length === 0 ? null : { toStage: prediction.toStage, failing };
}


function overdueDetail(days: number, flag: string): string {
  if (flag === 'termination') return `${days} days past due — past the thirty-day termination line.`;
  if (flag === 'work_paused') return `${days} days past due — past the three-day line; work pauses.`;
  return `${counted(days, 'day')} past due.`;
}

function moneyRows(input: NeedsInput, overdue: readonly OverdueRow[]): NeedsRow[] {
  if (!input.payments) return [];
  const names = new Map(input.clients.map((c) => [c.id, c.business_name]));
  const rows: NeedsRow[] = overdue.map((q) => ({
    key: `overdue:${q.key}`,
    group: 'money',
    title: `${names.get(q.clientId) ?? 'A client'} — ${formatMoney(q.payment.amount, q.payment.currency)} overdue`,
    detail: overdueDetail(q.days, q.flag),
    severity: q.flag === 'none' ? 'attention' : 'urgent',
    to: { at: 'client', clientId: q.clientId },
    action: 'Open the client',
  }));
  const queue = toInvoice({
    payments: input.payments,
    orders: input.orders,
    clients: input.clients,
    projects: input.projects,
    transitions: input.transitions,
    now: input.now,
  });
  if (queue.length > 0) {
    rows.push({
      key: 'to-invoice',
      group: 'money',
      title: `${counted(queue.length, 'invoice')} to raise`,
      detail: queue
        .slice(0, 3)
        .map((r) => r.label)
        .join(' · '),
      severity: 'attention',
      to: { at: 'clients', focus: 'billing' },
      action: 'Open the billing queue',
    });
  }
  return rows;
}

function paperRows(input: NeedsInput): NeedsRow[] {
  const { role, contracts, studioSignedIds } = input;
  const rows: NeedsRow[] = [];
  const agreements = contracts?.map((b) => b.agreement);
  if (agreements) {
    const stats = contractStats(agreements, studioSignedIds ?? new Set(), input.now);
    if (role === 'owner' && studioSignedIds && stats.awaitingYourSignature > 0) {
      const n = stats.awaitingYourSignature;
      rows.push({
        key: 'countersign',
        group: 'paper',
        title: `${counted(n, 'contract')} awaiting your signature`,
        detail: 'Drafted and unsigned by the studio — a draft without it cannot be sent.',
        severity: 'attention',
        to: { at: 'contracts' },
        action: 'Open Contracts',
      });
    }
    if (role === 'cm' && stats.outForSignature > 0) {
      const n = stats.outForSignature;
      rows.push({
        key: 'out-for-signature',
        group: 'paper',
        title: `${counted(n, 'contract')} out for signature`,
        detail: 'Sent and not signed. A signing link expires; a chase is cheaper than a re-send.',
        severity: 'attention',
        to: { at: 'contracts' },
        action: 'Open Contracts',
      });
    }
    if (role === 'owner' && !hasSignedFoundersAgreement(agreements)) {
      // Calm: true since the studio began, and a red row every morning would teach the reader to ignore red rows.
      rows.push({
        key: 'founders-agreement',
        group: 'paper',
        title: 'The founders’ agreement is not signed',
        detail: 'The studio’s own paper — the one contract nobody outside is waiting on.',
        severity: 'calm',
        to: { at: 'contracts', kind: 'internal' },
        action: 'Open the internal contracts',
      });
    }
  }
  const unamended = unamendedOrders(input.orders);
  if (unamended.length > 0) {
    rows.push({
      key: 'unamended-orders',
      group: 'paper',
      title: `${counted(unamended.length, 'accepted change order')} with no brief amendment`,
      detail: unamended
        .slice(0, 3)
        .map((o) => o.title)
        .join(' · '),
      severity: 'attention',
      to: { at: 'clients', focus: 'billing' },
      action: 'Open the change orders',
    });
  }
  return rows;
}

function relationshipRows(input: NeedsInput, overdue: readonly OverdueRow[]): NeedsRow[] {
  const today = needsYouToday(input.clients, overdue, input.now);
  const rows: NeedsRow[] = today.coldLeads.map((c) => ({
    key: `cold:${c.id}`,
    group: 'relationships',
    title: `${c.business_name} has gone quiet`,
    detail: c.last_contacted_at == null ? 'Nobody has recorded a conversation with them yet.' : 'Nothing logged in over 14 days.',
    severity: 'attention',
    to: { at: 'client', clientId: c.id },
    action: 'Open the client',
  }));
  for (const c of today.upcomingLaunches) {
    rows.push({
      key: `launch:${c.id}`,
      group: 'relationships',
      title: `${c.business_name} launches soon`,
      detail: `Target launch ${houseDate(c.target_launch_date)}.`,
      severity: 'attention',
      to: { at: 'client', clientId: c.id },
      action: 'Open the client',
    });
  }
  return rows;
}

function housekeepingRows(input: NeedsInput): NeedsRow[] {
  if (!input.rates) return [];
  const stale = staleRefreshableCurrencies(input.rates, input.now);
  if (stale.length === 0) return [];
  return [
    {
      key: 'fx-stale',
      group: 'housekeeping',
      title: `${stale.join(', ')} ${stale.length === 1 ? 'rate is stale' : 'rates are stale'}`,
      detail: 'Every converted total on Costs, Insights and Economics is read through them.',
      severity: 'calm',
      to: { at: 'costs' },
      action: 'Open Costs',
    },
  ];
}

/** The books' groups: only the two roles that hold them are handed the ledgers at all. */
function studioRows(input: NeedsInput): NeedsRow[] {
  const overdue = overdueQueue(input.ledgerWithRetainers ?? [], input.now);
  return [...moneyRows(input, overdue), ...paperRows(input), ...relationshipRows(input, overdue), ...housekeepingRows(input)];
}

function workRows(input: NeedsInput): NeedsRow[] {
  const { role, projects, daysInStage, gates } = input;
  const own = myBuilds(role, input.profileId, projects, daysInStage);
  // A developer cannot act on the client manager's stalled brief: only the owner's pool is the whole board.
  const pool = role === 'owner' ? projects.filter((p) => !isArchived(p)) : own;
  const rows: NeedsRow[] = [];
  for (const p of pool) {
    const days = daysInStage.get(p.id);
    if (days === undefined || !isStalled(days)) continue;
    rows.push({
      key: `stalled:${p.id}`,
      group: 'work',
      title: `${p.name} has not moved in ${days} days`,
      detail: `${p.client_name} · stage ${p.stage}.`,
      severity: 'attention',
      to: { at: 'project', projectId: p.id },
      action: 'Open the build',
    });
  }
  for (const p of own) {
    const verdict = gates.get(p.id);
    if (verdict && verdict.failing.length > 0) {
      rows.push({
        key: `gate:${p.id}`,
        group: 'work',
        title: `${p.name} cannot advance to stage ${verdict.toStage}`,
        detail: verdict.failing.slice(0, 2).join(' · '),
        severity: 'urgent',
        to: { at: 'project', projectId: p.id },
        action: 'Open the gate',
      });
    }
    if (role === 'release_manager' && p.stage === 6) {
      rows.push({
        key: `handoff:${p.id}`,
        group: 'work',
        title: `${p.name} is at Release`,
        detail: 'The handoff pack is yours to accept — import it and read the evidence.',
        severity: 'attention',
        to: { at: 'evidence' },
        action: 'Open Evidence',
      });
    }
    if (role === 'contractor' && CONTRACTOR_STAGES.includes(p.stage)) {
      rows.push({
        key: `assigned:${p.id}`,
        group: 'work',
        title: `${p.name} is with you`,
        detail: `Stage ${p.stage} · the brief and the evidence are on the build.`,
        severity: 'attention',
        to: { at: 'project', projectId: p.id },
        action: 'Open the build',
      });
    }
  }
  return rows;
}

export function sortNeeds(rows: readonly NeedsRow[]): NeedsRow[] {
  const group = (r: NeedsRow) => NEEDS_GROUP_ORDER.indexOf(r.group);
  return [...rows].sort(
    (a, b) => group(a) - group(b) || SEVERITY_ORDER[a.severity] - SEVERITY_ORDER[b.severity] || a.key.localeCompare(b.key),
  );
}

export function needsAttention(input: NeedsInput): NeedsRow[] {
  if (input.role === null || input.role === 'partner') return [];
  const studio = STUDIO_READERS.includes(input.role) ? studioRows(input) : [];
  return sortNeeds([...studio, ...workRows(input)]);
}

/** The list's length, calm rows too: a badge that disagrees with the panel it points at is worse than a dull one. */
export function needsBadgeCount(rows: readonly NeedsRow[]): number {
  return rows.length;
}

export function needsIsEmpty(rows: readonly NeedsRow[]): boolean {
  return rows.length === 0;
}

/** The address of a destination under hash history. */
export function needsHref(to: NeedsDestination): string {
  switch (to.at) {
    case 'clients':
      return to.focus ? `#/clients?focus=${to.focus}` : '#/clients';
    case 'client':
      return `#/clients/${encodeURIComponent(to.clientId)}`;
    case 'project':
      return `#/projects/${encodeURIComponent(to.projectId)}`;
    case 'contracts':
      return to.kind ? `#/contracts?kind=${to.kind}` : '#/contracts';
    case 'contract':
      return `#/contracts/${encodeURIComponent(to.agreementId)}`;
    default:
      return `#/${to.at}`;
  }
}
