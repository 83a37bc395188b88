// Development builds only: pad the board with synthetic projects to see how
// it holds up at sixty cards. Nothing is written; the rows vanish on reload.
import type { ProjectRow } from '@/lib/supabase';

export const DEV_FILL_MAX = 60;

const BUSINESSES = [
  'Harbour Lantern Books',
  'Quill & Thistle',
  'Northgate Cycles',
  'Pebble Bay Dental',
  'Copperleaf Tea House',
  'Marigold Florists',
  'Ironbark Joinery',
  'Blue Heron Yoga',
  'Fennel & Fig Deli',
  'Stonebridge Tutors',
  'Amberline Optics',
  'Wildwood Kennels',
  'Silverpine Legal',
  'Orchard Lane Bakery',
  'Redwing Plumbing',
  'Tallowmere Candles',
  'Larkspur Architects',
  'Saltmarsh Surf School',
] as const;

const AGES = [2, 5, 1, 21, 9, 3, 34, 7, 12, 16, 4, 27, 6, 11, 19, 8, 41, 14] as const;

const DAY_MS = 86_400_000;

function readFill(query: string): number | null {
  const raw = new URLSearchParams(query).get('fill');
  if (raw === null) return null;
  const n = Number.parseInt(raw, 10);
  return Number.isNaN(n) ? 0 : Math.min(DEV_FILL_MAX, Math.max(0, n));
}

/**
 * The requested count: the address's own query string, else the query part
 * of the hash (the router normalises the hash's parameters away on its first
 * navigation, so the address's own query is where the switch stays).
 */
export function devFillCount(dev: boolean, search: string, hash: string): number {
  if (!dev) return 0;
  const own = readFill(search);
  if (own !== null) return own;
  const at = hash.indexOf('?');
  return at < 0 ? 0 : (readFill(hash.slice(at + 1)) ?? 0);
}

export function syntheticProject(i: number, now: Date): ProjectRow {
  const client = BUSINESSES[i % BUSINESSES.length];
  const at = new Date(now.getTime() - AGES[i % AGES.length] * DAY_MS).toISOString();
  return {
    id: `devfill-${i}`,
    slug: `dev-fill-${i}`,
    name: `${client} — site`,
    client_name: `${client} · DEV FILL`,
    stage: (i % 7) + 1,
    status: 'active',
    repo_url: null,
    build_tier: null,
    deadline: null,
    cm_id: null,
    dev_id: null,
    plan_approved_at: null,
    plan_approved_by: null,
    plan_url: null,
    permission_asks_surfaced_at: null,
    v1_verified_at: null,
    v1_verified_by: null,
    v1_verified_note: null,
    launched_at: null,
    launched_by: null,
    created_by: null,
    created_at: at,
    updated_at: at,
  };
}

export interface DevFillOptions {
  readonly dev: boolean;
  readonly search: string;
  readonly hash: string;
  readonly now: Date;
}

function currentOptions(): DevFillOptions {
  const loc = typeof window === 'undefined' ? null : window.location;
  return { dev: import.meta.env.DEV, search: loc?.search ?? '', hash: loc?.hash ?? '', now: new Date() };
}

export function devFillProjects(projects: readonly ProjectRow[], options: DevFillOptions = currentOptions()): readonly ProjectRow[] {
  const count = devFillCount(options.dev, options.search, options.hash);
  if (count <= projects.length) return projects;
  const extra: ProjectRow[] = [];
  for (let i = 0; i < count - projects.length; i += 1) extra.push(syntheticProject(i, options.now));
  return [...projects, ...extra];
}
