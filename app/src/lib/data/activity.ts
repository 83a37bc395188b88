// The home hub's recent activity: four append-only sources read as one column,
// newest first. Pure and total: no clock, no routes, no screen code.
import { isBounce, isPipelineStage, STAGE_NAMES } from '@/lib/gates';
import type {
  ClientInteractionRow,
  ClientRow,
  InteractionKind,
  PlimAuditLogRow,
  ProjectRow,
  StageTransitionRow,
} from '@/lib/supabase';
import type { AgreementBundle, AgreementEventKind, AgreementEventRow, AgreementRow } from './agreements';
import { auditSummary } from './audit';

export const ACTIVITY_LIMIT = 20;

/** Where an item came from, with the row itself, so the hub can decide where it leads. */
export type ActivitySource =
  | { readonly kind: 'stage'; readonly row: StageTransitionRow }
  | { readonly kind: 'audit'; readonly row: PlimAuditLogRow }
  | { readonly kind: 'interaction'; readonly row: ClientInteractionRow }
  | { readonly kind: 'agreement'; readonly row: AgreementEventRow; readonly agreement: AgreementRow };

export type ActivityKind = ActivitySource['kind'];

export interface ActivityItem {
  /** The source's prefix, a colon and the row's id: stable across renders. */
  readonly key: string;
  readonly kind: ActivityKind;
  /** ISO instant; the feed's only ordering. */
  readonly at: string;
  /** One line, past tense, naming the record. */
  readonly summary: string;
  /** A second clause the row carries, never invented. */
  readonly detail: string | null;
  readonly source: ActivitySource;
}

/** Every field optional; projects and clients serve only for names. */
export interface ActivityInput {
  readonly transitions?: readonly StageTransitionRow[];
  readonly audit?: readonly PlimAuditLogRow[];
  readonly interactions?: readonly ClientInteractionRow[];
  readonly contracts?: readonly AgreementBundle[];
  readonly projects?: readonly Pick<ProjectRow, 'id' | 'name'>[];
  readonly clients?: readonly Pick<ClientRow, 'id' | 'business_name'>[];
}

const INTERACTION_LABELS: Readonly<Record<InteractionKind, string>> = {
  call: 'Call',
  email: 'Email',
  meeting: 'Meeting',
  message: 'Message',
  note: 'Note',
};

// The one-time-code events and document_shown fire several times per
// signature and belong to the agreement's own trail, so they get no clause.
const AGREEMENT_CLAUSES: Partial<Record<AgreementEventKind, string>> = {
  created: 'was drafted',
  sent: 'went out for signature',
  viewed: 'was opened by the counterparty',
  signed: 'was signed',
  declined: 'was declined',
  voided: 'was voided',
  token_rotated: 'had its signing link rotated',
};

function stageName(stage: number): string {
  return isPipelineStage(stage) ? `${stage} · ${STAGE_NAMES[stage]}` : `stage ${stage}`;
}

function transitionSummary(project: string, t: StageTransitionRow): string {
  const stage = stageName(t.to_stage);
  if (t.from_stage === 0) return `${project} entered ${stage}`;
  if (isBounce(t.from_stage, t.to_stage)) return `${project} bounced back to ${stage}`;
  return `${project} advanced to ${stage}`;
}

export function activityFeed(input: ActivityInput, limit: number = ACTIVITY_LIMIT): ActivityItem[] {
  const projectNames = new Map((input.projects ?? []).map((p) => [p.id, p.name]));
  const clientNames = new Map((input.clients ?? []).map((c) => [c.id, c.business_name]));
  const items: ActivityItem[] = [];
  for (const row of input.transitions ?? []) {
    items.push({
      key: `stage:${row.id}`,
      kind: 'stage',
      at: row.created_at,
      summary: transitionSummary(projectNames.get(row.project_id) ?? 'A project', row),
      detail: row.note,
      source: { kind: 'stage', row },
    });
  }
  for (const row of input.audit ?? []) {
    items.push({ key: `audit:${row.id}`, kind: 'audit', at: row.at, summary: auditSummary(row), detail: null, source: { kind: 'audit', row } });
  }
  for (const row of input.interactions ?? []) {
    items.push({
      key: `interaction:${row.id}`,
      kind: 'interaction',
      // When the call happened, not when it was typed up.
      at: row.occurred_at,
      summary: `${INTERACTION_LABELS[row.kind] ?? row.kind} with ${clientNames.get(row.client_id) ?? 'A client'}`,
      detail: row.summary,
      source: { kind: 'interaction', row },
    });
  }
  for (const { agreement, events } of input.contracts ?? []) {
    for (const row of events) {
      const clause = AGREEMENT_CLAUSES[row.kind];
      if (clause === undefined) continue;
      items.push({
        key: `agreement:${row.id}`,
        kind: 'agreement',
        at: row.at,
        summary: `${agreement.project_name} ${clause}`,
        detail: null,
        source: { kind: 'agreement', row, agreement },
      });
    }
  }
  // Newest first by the instant as text, ties by key, so the order is total.
  items.sort((a, b) => (a.at === b.at ? (a.key < b.key ? -1 : a.key > b.key ? 1 : 0) : a.at < b.at ? 1 : -1));
  return items.slice(0, Math.max(0, limit));
}
