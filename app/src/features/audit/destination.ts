// Where an audit row lives in the application, how a diff value prints, and
// who wrote a row. Pure: the audit screen and the home hub's activity feed
// both read them.
import { AUDITED_TABLES } from '@/lib/data';
import { NO_VALUE } from '@/lib/format';
import { ROLE_LABELS } from '@/lib/roles';
import type { PlimAuditLogRow } from '@/lib/supabase';

/** The table filter's closed list, alphabetical. */
export const AUDITED_TABLE_NAMES: readonly string[] = Object.keys(AUDITED_TABLES).sort();

export type AuditScreenPath = '/clients' | '/costs' | '/reference' | '/brain' | '/team';

export type AuditDestination =
  | { readonly kind: 'record'; readonly route: '/clients/$clientId' | '/projects/$projectId'; readonly id: string }
  | { readonly kind: 'screen'; readonly path: AuditScreenPath; readonly label: string }
  | null;

const SCREENS: Readonly<Record<string, { path: AuditScreenPath; label: string }>> = {
  // The log names the child row's id, not the client's, so the register is the honest destination.
  payments: { path: '/clients', label: 'Clients' },
  change_orders: { path: '/clients', label: 'Clients' },
  client_interactions: { path: '/clients', label: 'Clients' },
  client_files: { path: '/clients', label: 'Clients' },
  costs: { path: '/costs', label: 'Costs' },
  exchange_rates: { path: '/costs', label: 'Costs' },
  pricing_tiers: { path: '/reference', label: 'Pricing & Stack' },
  pricing_add_ons: { path: '/reference', label: 'Pricing & Stack' },
  pricing_terms: { path: '/reference', label: 'Pricing & Stack' },
  tech_stack_categories: { path: '/reference', label: 'Pricing & Stack' },
  doc_categories: { path: '/brain', label: 'Knowledge base' },
  profiles: { path: '/team', label: 'Team' },
};

/**
 * Docs are keyed by slug on screen but by id in the log, and the brief and
 * evidence tables hang off a project the row does not name: those get none.
 */
export function auditDestination(table: string, rowPk: string): AuditDestination {
  if (table === 'clients') return { kind: 'record', route: '/clients/$clientId', id: rowPk };
  if (table === 'projects') return { kind: 'record', route: '/projects/$projectId', id: rowPk };
  const screen = SCREENS[table];
  return screen ? { kind: 'screen', ...screen } : null;
}

/** The address of a destination under hash history, or null for none. */
export function destinationHref(destination: AuditDestination): string | null {
  if (destination === null) return null;
  if (destination.kind === 'screen') return `#${destination.path}`;
  const base = destination.route === '/clients/$clientId' ? '/clients/' : '/projects/';
  return `#${base}${encodeURIComponent(destination.id)}`;
}

export const DIFF_VALUE_MAX = 160;

/** An insert's old side is null and must print as the dash, not as the four letters of the word. */
export function formatDiffValue(value: unknown): string {
  if (value === null || value === undefined) return NO_VALUE;
  const text = typeof value === 'string' ? value : (JSON.stringify(value) ?? String(value));
  return text.length > DIFF_VALUE_MAX ? `${text.slice(0, DIFF_VALUE_MAX)}…` : text;
}

export const DIRECT_SESSION_LABEL = 'Direct database session';

/** Who wrote the row: the e-mail, else the role's label, else a write made straight in the database. */
export function auditActorLabel(row: Pick<PlimAuditLogRow, 'actor_email' | 'actor_role'>): string {
  if (row.actor_email) return row.actor_email;
  if (row.actor_role) return ROLE_LABELS[row.actor_role] ?? row.actor_role;
  return DIRECT_SESSION_LABEL;
}
