import type { AppRoleName } from '@/lib/supabase';

/**
 * A part of the application open only to some roles. Everything outside
 * these areas is ordinary staff ground, so a route added later is open to
 * staff and closed to a confined role without touching this table.
 */
export interface RoleScopedArea {
  /** Route path; covers itself and every path beneath it. */
  readonly prefix: string;
  /** The roles allowed in; everybody else is sent to their own home. */
  readonly roles: readonly AppRoleName[];
  /** Rationale for whoever adds a route; never shown. */
  readonly why: string;
}

const OWNER_CM: readonly AppRoleName[] = ['owner', 'cm'];

/** In order: the first area whose prefix covers a path is that path's area. */
export const ROLE_SCOPED_AREAS: readonly RoleScopedArea[] = [
  { prefix: '/portal', roles: ['partner'], why: 'the partner’s single window onto its own projects' },
  { prefix: '/economics', roles: OWNER_CM, why: 'studio-wide money; a read surface for the client manager, every write the owner’s' },
  { prefix: '/team', roles: ['owner'], why: 'who holds a key to the workspace; roles and activation are the owner’s to change' },
  { prefix: '/clients', roles: OWNER_CM, why: 'the client funnel, ledger and history are the client manager’s work; deleting a client stays the owner’s' },
  { prefix: '/costs', roles: OWNER_CM, why: 'the client manager reads spending and rates; editing stays the owner’s' },
  { prefix: '/insights', roles: OWNER_CM, why: 'derived from clients, ledger and costs, so exactly as open as they are' },
  { prefix: '/brain', roles: OWNER_CM, why: 'studio knowledge is read by whoever does the work; writing stays the owner’s (the playbook at /library stays open to every staff role)' },
  { prefix: '/reference', roles: OWNER_CM, why: 'a client manager who cannot read the price list cannot quote; editing stays the owner’s' },
  { prefix: '/audit', roles: OWNER_CM, why: 'the log carries diffs of tables the client manager can already read' },
  { prefix: '/contracts', roles: OWNER_CM, why: 'contract content of every kind, employment included; the agreement status a build gate needs stays on the project screen for every staff role' },
  { prefix: '/home', roles: ['owner', 'cm', 'dev', 'qa', 'release_manager', 'contractor'], why: 'everybody’s landing screen; listed so that the partner is excluded by name' },
];

/** Roles that may stand only inside their own area. Staff are deliberately absent. */
export const CONFINED_ROLES: readonly AppRoleName[] = ['partner'];

/** Where `/` sends a role, and where a turned-away role lands. */
export const ROLE_HOME: Readonly<Record<AppRoleName, string>> = {
  owner: '/home',
  cm: '/home',
  dev: '/home',
  qa: '/home',
  release_manager: '/home',
  contractor: '/home',
  partner: '/portal',
};

/** Where `/` sends a session whose role has not resolved yet (a cold start). */
export const DEFAULT_HOME = '/pipeline';

export function homeFor(role: AppRoleName | null | undefined): string {
  return role ? ROLE_HOME[role] : DEFAULT_HOME;
}

/** The area covering a path, or null for ordinary staff ground. /portalx is not /portal. */
export function areaFor(path: string): RoleScopedArea | null {
  for (const area of ROLE_SCOPED_AREAS) {
    if (path === area.prefix || path.startsWith(`${area.prefix}/`)) return area;
  }
  return null;
}

/**
 * The address this role must be sent to instead of `path`, or null when it may
 * stand there. A null role is the role not known yet, never a denial: the rule
 * runs again when it arrives. Every redirect target is itself open to the
 * role, so a bounce ends in one step.
 */
export function confinedRedirect(role: AppRoleName | null | undefined, path: string): string | null {
  if (!role) return null;
  const area = areaFor(path);
  if (area) return area.roles.includes(role) ? null : ROLE_HOME[role];
  return CONFINED_ROLES.includes(role) ? ROLE_HOME[role] : null;
}

export function mayVisit(role: AppRoleName | null | undefined, path: string): boolean {
  return confinedRedirect(role, path) === null;
}
