import { useMemo } from 'react';
import { useQueries, useQuery, type UseQueryResult } from '@tanstack/react-query';
import type { ReadState } from '@/components/layout/readGate';
import { useSession } from '@/features/auth/session';
import { useStudioSignedIds } from '@/features/contracts/useStudioSignedIds';
import { agreementChips, rowsByProject, type AgreementChip } from '@/features/pipeline/board';
import { daysInStage } from '@/features/pipeline/model';
import {
  activityFeed,
  buildRateMap,
  dataKeys,
  listAllTransitions,
  listAuditLog,
  listChangeOrders,
  listClients,
  listContracts,
  listExchangeRates,
  listPayments,
  listProjects,
  predictAdvance,
  withDerivedDueDates,
  withVirtualRetainers,
  type ActivityItem,
} from '@/lib/data';
import { isPipelineStage, type GatePrediction } from '@/lib/gates';
import { can } from '@/lib/roles';
import { AUDIT_PAGE_SIZE, type AppRoleName, type PaymentRow, type ProjectRow, type StageTransitionRow } from '@/lib/supabase';
import { useHubNow } from './hubClock';
import { homeMoney, type HomeMoney } from './money';
import { GATE_ROLES, gateVerdict, myBuilds, needsAttention, needsBadgeCount, type GateVerdict, type NeedsRow } from './needs';

export interface HomeData {
  readonly role: AppRoleName | null;
  readonly firstName: string;
  readonly now: Date;
  readonly rows: readonly NeedsRow[];
  readonly badge: number;
  readonly builds: readonly ProjectRow[];
  readonly days: ReadonlyMap<string, number>;
  /** The stored ledger by project, for roles that read it; absent for the rest. */
  readonly payments?: ReadonlyMap<string, readonly PaymentRow[]>;
  /** Project id to its client-agreement chip; absent for a role that does not read contracts. */
  readonly agreements?: ReadonlyMap<string, AgreementChip>;
  readonly activity: readonly ActivityItem[];
  /** The books for the roles that hold them, null for the rest; pending while their reads are in flight. */
  readonly money: (HomeMoney & { readonly pending: boolean }) | null;
  /** Whether a build's client opens its page (a role without the register would be turned away). */
  readonly linkClients: boolean;
  /** The reads the screen cannot draw without. */
  readonly reads: readonly ReadState[];
}

/** What a caller draws: the whole hub, or only the count of its rows (the rail). */
export type HubScope = 'hub' | 'count';

const GATE_FRESH_MS = 5 * 60_000;
const NO_ROWS: readonly never[] = [];

/** "Maya" from " Maya Orr ", empty for an empty name. */
export function firstNameOf(displayName: string | null | undefined): string {
  return (displayName ?? '').trim().split(/\s+/)[0] ?? '';
}

// Stable per set of builds, so the verdict map is rebuilt only when an answer changes.
function verdictsBy(ids: readonly string[]) {
  return (results: UseQueryResult<GatePrediction>[]): ReadonlyMap<string, GateVerdict> => {
    const map = new Map<string, GateVerdict>();
    results.forEach((r, i) => {
      const verdict = r.data ? gateVerdict(r.data) : null;
      if (verdict) map.set(ids[i]!, verdict);
    });
    return map;
  };
}

/**
 * Every read of the hub, each under the key the owning screen already uses,
 * so the frame's badge costs nothing where those screens have loaded them.
 * Only reads the role may make are made, and only those are waited for: a
 * disabled read never finishes and would hold the screen for ever.
 */
export function useHomeData(role: AppRoleName | null, scope: HubScope = 'hub'): HomeData {
  const { client, session } = useSession();
  const now = useHubNow();
  const staff = role !== null && role !== 'partner';
  // The rows read the books, the paper and the rates; the cards' conversations and the feed's audit page are the hub's alone.
  const hub = scope === 'hub';
  const mayClients = can(role, 'clients.manage');
  const mayLedger = can(role, 'project.economics.write');
  const mayRates = can(role, 'costs.view');
  const mayContracts = can(role, 'agreements.manage');
  const mayAudit = hub && can(role, 'audit.view');

  const projects = useQuery({ queryKey: dataKeys.projects.list(), queryFn: () => listProjects(client), enabled: staff });
  const transitions = useQuery({
    queryKey: dataKeys.stage.workspaceTransitions(),
    queryFn: () => listAllTransitions(client),
    enabled: staff,
  });
  const clients = useQuery({ queryKey: dataKeys.clients.list(), queryFn: () => listClients(client), enabled: mayClients });
  const ledger = useQuery({ queryKey: dataKeys.payments.list(), queryFn: () => listPayments(client), enabled: mayLedger });
  const orders = useQuery({ queryKey: dataKeys.changeOrders.list(), queryFn: () => listChangeOrders(client), enabled: mayClients });
  const rates = useQuery({ queryKey: dataKeys.costs.rates(), queryFn: () => listExchangeRates(client), enabled: mayRates });
  const contracts = useQuery({ queryKey: dataKeys.agreements.contracts(), queryFn: () => listContracts(client), enabled: mayContracts });
  const contractRows = useMemo(() => contracts.data?.map((b) => b.agreement), [contracts.data]);
  const clientContracts = useMemo(() => contractRows?.filter((a) => a.subject_kind === 'client'), [contractRows]);
  // The same questions the contracts register (drafts) and the board (signed client contracts) ask, under the same keys.
  const studioSignedIds = useStudioSignedIds(contractRows, 'draft', mayContracts);
  const countersigned = useStudioSignedIds(clientContracts, 'signed', hub && mayContracts);
  const interactions = useQuery({
    queryKey: dataKeys.clients.interactions(),
    queryFn: () => client.db.listClientInteractions(),
    enabled: hub && mayClients,
  });
  const audit = useQuery({
    queryKey: dataKeys.audit.page(),
    queryFn: () => listAuditLog(client, { limit: AUDIT_PAGE_SIZE }),
    enabled: mayAudit,
  });

  const nowDay = `${now.getFullYear()}-${now.getMonth()}-${now.getDate()}`;
  const days = useMemo(() => {
    const grouped = new Map<string, StageTransitionRow[]>();
    for (const t of transitions.data ?? []) {
      const list = grouped.get(t.project_id);
      if (list) list.push(t);
      else grouped.set(t.project_id, [t]);
    }
    const map = new Map<string, number>();
    if (!transitions.data) return map;
    for (const p of projects.data ?? []) map.set(p.id, daysInStage(p, grouped.get(p.id) ?? [], now));
    return map;
  }, [projects.data, transitions.data, nowDay]);

  const profileId = session?.profile.id ?? null;
  const builds = useMemo(() => myBuilds(role, profileId, projects.data ?? [], days), [role, profileId, projects.data, days]);

  // One prediction per own build toward its next stage, for the roles that hold a gate.
  const gated = useMemo(
    () => (role !== null && GATE_ROLES.includes(role) ? builds.filter((p) => isPipelineStage(p.stage + 1)) : []),
    [role, builds],
  );
  const gatedKey = gated.map((p) => `${p.id}:${p.stage}`).join(',');
  const combine = useMemo(() => verdictsBy(gated.map((p) => p.id)), [gatedKey]);
  const gates = useQueries({
    queries: gated.map((p) => ({
      queryKey: dataKeys.projects.gate(p.id, p.stage + 1),
      queryFn: () => predictAdvance(client, p.id, p.stage + 1),
      staleTime: GATE_FRESH_MS,
      refetchOnWindowFocus: false,
    })),
    combine,
  });

  const clientRows = mayClients ? (clients.data ?? NO_ROWS) : NO_ROWS;
  const orderRows = mayClients ? (orders.data ?? NO_ROWS) : NO_ROWS;
  // The stored ledger with derived due dates, and with this month's derived retainers; absent until read.
  const books = useMemo(() => {
    if (!mayLedger || !ledger.data) return null;
    const payments = withDerivedDueDates(ledger.data, transitions.data ?? NO_ROWS);
    return { payments, withRetainers: withVirtualRetainers(payments, clientRows, projects.data ?? NO_ROWS, now) };
  }, [mayLedger, ledger.data, transitions.data, clientRows, projects.data, now]);
  const rows = useMemo(
    () =>
      needsAttention({
        role,
        profileId,
        now,
        clients: clientRows,
        projects: projects.data ?? NO_ROWS,
        ...(books ? { payments: books.payments, ledgerWithRetainers: books.withRetainers } : {}),
        orders: orderRows,
        transitions: transitions.data ?? NO_ROWS,
        ...(mayContracts && contracts.data ? { contracts: contracts.data } : {}),
        ...(studioSignedIds ? { studioSignedIds } : {}),
        ...(mayRates && rates.data ? { rates: rates.data } : {}),
        daysInStage: days,
        gates,
      }),
    [role, profileId, now, clientRows, projects.data, books, orderRows, transitions.data, mayContracts, contracts.data, studioSignedIds, mayRates, rates.data, days, gates],
  );

  // Held back, as on the board, until the countersignatures are known.
  const agreements = useMemo(
    () => (clientContracts && countersigned ? agreementChips(clientContracts, countersigned) : undefined),
    [clientContracts, countersigned],
  );

  const money = useMemo(() => {
    if (!hub || !mayClients) return null;
    const inFlight = [clients, orders, ...(mayLedger ? [ledger] : []), ...(mayRates ? [rates] : [])].some((q) => q.isPending);
    return {
      ...homeMoney({
        payments: books?.payments ?? NO_ROWS,
        clients: clientRows,
        orders: orderRows,
        rates: buildRateMap(mayRates ? rates.data : undefined),
        now,
      }),
      pending: inFlight,
    };
  }, [hub, mayClients, mayLedger, mayRates, clients.isPending, orders.isPending, ledger.isPending, rates.isPending, books, clientRows, orderRows, rates.data, now]);

  const activity = useMemo(
    () =>
      activityFeed({
        transitions: transitions.data ?? NO_ROWS,
        audit: mayAudit ? (audit.data ?? NO_ROWS) : NO_ROWS,
        interactions: hub && mayClients ? (interactions.data ?? NO_ROWS) : NO_ROWS,
        contracts: hub && mayContracts ? (contracts.data ?? NO_ROWS) : NO_ROWS,
        projects: projects.data ?? NO_ROWS,
        clients: clientRows,
      }),
    [transitions.data, audit.data, interactions.data, contracts.data, projects.data, clientRows, mayAudit, hub, mayClients, mayContracts],
  );

  const payments = useMemo(() => (hub && books ? rowsByProject(books.payments) : undefined), [hub, books]);

  const reads: ReadState[] = staff ? [projects, transitions, ...(mayClients ? [clients] : []), ...(mayLedger ? [ledger] : [])] : [];

  return {
    role,
    firstName: firstNameOf(session?.profile.display_name),
    now,
    rows,
    badge: needsBadgeCount(rows),
    builds,
    days,
    ...(payments ? { payments } : {}),
    ...(agreements ? { agreements } : {}),
    activity,
    money,
    linkClients: hub && mayClients,
    reads,
  };
}

/**
 * The hub's rows and their count from the same hook and the same keys: the
 * frame prints the count on the rail's Home entry.
 */
export function useNeedsAttention(role: AppRoleName | null): { rows: readonly NeedsRow[]; count: number } {
  const { rows, badge } = useHomeData(role, 'count');
  return { rows, count: badge };
}
