import { useMemo } from 'react';
import { useQueries, useQuery, type UseQueryResult } from '@tanstack/react-query';
import type { ReadState } from '@/components/layout/readGate';
import { useSession } from '@/features/auth/session';
import { rowsByProject } from '@/features/pipeline/board';
import { daysInStage } from '@/features/pipeline/model';
import {
  activityFeed,
  dataKeys,
  listAllTransitions,
  listAuditLog,
  listProjects,
  predictAdvance,
  type ActivityItem,
} from '@/lib/data';
import { isPipelineStage, type GatePrediction } from '@/lib/gates';
import { can } from '@/lib/roles';
import { AUDIT_PAGE_SIZE, type AppRoleName, type PaymentRow, type ProjectRow, type StageTransitionRow } from '@/lib/supabase';
import { useHubNow } from './hubClock';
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
  readonly activity: readonly ActivityItem[];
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
  // The count needs only the reads its rows come from; the cards and the feed are the hub's alone.
  const hub = scope === 'hub';
  const mayClients = hub && can(role, 'clients.manage');
  const mayLedger = hub && can(role, 'project.economics.write');
  const mayAudit = hub && can(role, 'audit.view');

  const projects = useQuery({ queryKey: dataKeys.projects.list(), queryFn: () => listProjects(client), enabled: staff });
  const transitions = useQuery({
    queryKey: dataKeys.stage.workspaceTransitions(),
    queryFn: () => listAllTransitions(client),
    enabled: staff,
  });
  const clients = useQuery({ queryKey: dataKeys.clients.list(), queryFn: () => client.db.listClients(), enabled: mayClients });
  const ledger = useQuery({ queryKey: dataKeys.payments.list(), queryFn: () => client.db.listPayments(), enabled: mayLedger });
  const interactions = useQuery({
    queryKey: dataKeys.clients.interactions(),
    queryFn: () => client.db.listClientInteractions(),
    enabled: mayClients,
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

  const rows = useMemo(
    () => needsAttention({ role, profileId, projects: projects.data ?? NO_ROWS, daysInStage: days, gates }),
    [role, profileId, projects.data, days, gates],
  );

  const activity = useMemo(
    () =>
      activityFeed({
        transitions: transitions.data ?? NO_ROWS,
        audit: mayAudit ? (audit.data ?? NO_ROWS) : NO_ROWS,
        interactions: mayClients ? (interactions.data ?? NO_ROWS) : NO_ROWS,
        projects: projects.data ?? NO_ROWS,
        clients: mayClients ? (clients.data ?? NO_ROWS) : NO_ROWS,
      }),
    [transitions.data, audit.data, interactions.data, projects.data, clients.data, mayAudit, mayClients],
  );

  const payments = useMemo(() => (mayLedger && ledger.data ? rowsByProject(ledger.data) : undefined), [mayLedger, ledger.data]);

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
    activity,
    linkClients: mayClients,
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
