// The referring partner from both sides: the partner's own portal read, and
// the six commercial columns of a project that only the owner and the Client
// Manager set. The backend's guard trigger and column checks decide; this
// predicts them, never more strictly. In particular the partner id is not
// required to name a profile whose role is partner: the column is a plain
// profile reference, and the picker, not the rule, offers partners.
import { demoState } from '@/lib/demo/state';
import type { AppRoleName, PartnerProjectStatsRow, ProjectRow, TolvaranClient } from '@/lib/supabase';
import { DataRefusal } from './errors';
import { isDemo, replaceById, requireActor, requireRaw, row, settle } from './internal';

/** One entry of the partner picker; deactivated partners stay listed, as their referrals stand. */
export interface PartnerOption {
  readonly id: string;
  readonly name: string;
  readonly active: boolean;
}

/** The six commercial columns, each null when unset. */
export interface CommercialTerms {
  readonly partnerId: string | null;
  readonly clientSetupPrice: number | null;
  readonly clientMonthlyPrice: number | null;
  /** Three capital letters. */
  readonly currency: string | null;
  /** A percentage of the setup price, 0 to 100. */
  readonly commissionRate: number | null;
  /** A flat amount in the currency. */
  readonly commissionAmount: number | null;
}

export const NO_COMMERCIAL_TERMS: CommercialTerms = {
  partnerId: null,
  clientSetupPrice: null,
  clientMonthlyPrice: null,
  currency: null,
  commissionRate: null,
  commissionAmount: null,
};

/** Absent or undefined keeps the column, null clears it, a value sets it. */
export type CommercialTermsPatch = { readonly [K in keyof CommercialTerms]?: CommercialTerms[K] | undefined };

export const COMMERCIAL_WRITE_ROLES: readonly AppRoleName[] = ['owner', 'cm'];

// ---- The partner's side ------------------------------------------------------

/** The calling partner's referred projects; a staff session gets an empty list, never a refusal. */
export function listPartnerProjects(client: TolvaranClient): Promise<readonly PartnerProjectStatsRow[]> {
  return client.db.listPartnerProjects();
}

// ---- The studio's side -------------------------------------------------------

/** Every partner profile in directory order, active or not; the directory already holds them. */
export async function listPartnerOptions(client: TolvaranClient): Promise<PartnerOption[]> {
  const profiles = await client.db.listProfiles();
  return profiles
    .filter((profile) => profile.role === 'partner')
    .map((profile) => ({ id: profile.id, name: profile.display_name, active: profile.active }));
}

export function commercialTermsOf(project: Partial<ProjectRow>): CommercialTerms {
  return {
    partnerId: project.partner_id ?? null,
    clientSetupPrice: project.client_setup_price ?? null,
    clientMonthlyPrice: project.client_monthly_price ?? null,
    currency: project.currency ?? null,
    commissionRate: project.partner_commission_rate ?? null,
    commissionAmount: project.partner_commission_amount ?? null,
  };
}

const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function checkAmount(value: number | null, subject: string): void {
  if (value === null) return;
  if (!isNumber(value)) throw new DataRefusal('PRICE_NEGATIVE', `${subject} has to be a number.`);
  if (value < 0) throw new DataRefusal('PRICE_NEGATIVE', `${subject} cannot be negative — the column carries a \`>= 0\` CHECK.`);
}

/**
 * The terms as the backend's checks would take them, the currency normalised;
 * throws the first refusal, in the checks' order. A form runs it on every
 * keystroke to disable Save with the reason showing.
 */
export function validateCommercialTerms(terms: CommercialTerms): CommercialTerms {
  let currency: string | null = null;
  if (terms.currency !== null) {
    const typed = String(terms.currency).trim();
    const upper = typed.toUpperCase();
    if (upper !== '') {
      if (!/^[A-Z]{3}$/.test(upper)) {
        throw new DataRefusal(
          'CURRENCY_SHAPE',
          `“${typed}” is not an ISO 4217 currency code. Three letters — ILS, USD, EUR.`,
          '`projects_currency_iso4217` refuses anything else.',
        );
      }
      currency = upper;
    }
  }
  checkAmount(terms.clientSetupPrice, 'A setup price');
  checkAmount(terms.clientMonthlyPrice, 'A monthly price');
  checkAmount(terms.commissionAmount, 'A commission amount');
  const rate = terms.commissionRate;
  if (rate !== null) {
    if (!isNumber(rate)) throw new DataRefusal('COMMISSION_RATE_RANGE', 'A commission rate has to be a number.');
    if (rate < 0 || rate > 100) {
      throw new DataRefusal(
        'COMMISSION_RATE_RANGE',
        `A commission rate is a percentage of the setup price: 0 to 100, not ${rate}.`,
        '`projects_commission_rate_range` refuses anything outside it.',
      );
    }
  }
  if (rate !== null && terms.commissionAmount !== null) {
    throw new DataRefusal(
      'COMMISSION_ONE_SHAPE',
      'A commission is quoted as a percentage or as a flat amount, never as both — two figures on one row are two different promises to the same person.',
      'Clear one of them. `projects_commission_one_shape` refuses the row otherwise. (Neither is fine: an in-house project, or terms not agreed yet.)',
    );
  }
  return { ...terms, currency };
}

/** Records the terms on an existing project; validation looks at the row as it will be, not at the typed fields. */
export async function setCommercialTerms(
  client: TolvaranClient,
  projectId: string,
  patch: CommercialTermsPatch,
): Promise<ProjectRow> {
  const actor = await requireActor(client);
  if (!COMMERCIAL_WRITE_ROLES.includes(actor.role)) {
    throw new DataRefusal(
      'ROLE',
      `PROJECT_COMMERCIAL_COLUMN: a ${actor.role} may not set the referring partner, the client prices, the currency or the commission`,
      'Migration 0011’s projects_guard_commercial_columns() trigger is the enforcement; this is the prediction. Ask the owner or the Client Manager.',
    );
  }
  const project = await client.db.getProject(projectId);
  if (project === null) throw new DataRefusal('NOT_FOUND', `No project with id ${projectId}.`);
  const current = commercialTermsOf(project);
  // Undefined keeps the stored value; null clears it.
  const take = <K extends keyof CommercialTerms>(key: K): CommercialTerms[K] => {
    const value = patch[key];
    return value === undefined ? current[key] : (value as CommercialTerms[K]);
  };
  const terms = validateCommercialTerms({
    partnerId: take('partnerId'),
    clientSetupPrice: take('clientSetupPrice'),
    clientMonthlyPrice: take('clientMonthlyPrice'),
    currency: take('currency'),
    commissionRate: take('commissionRate'),
    commissionAmount: take('commissionAmount'),
  });
  const columns = {
    partner_id: terms.partnerId,
    client_setup_price: terms.clientSetupPrice,
    client_monthly_price: terms.clientMonthlyPrice,
    currency: terms.currency,
    partner_commission_rate: terms.commissionRate,
    partner_commission_amount: terms.commissionAmount,
  };
  if (!isDemo(client)) {
    return row<ProjectRow>(requireRaw(client).from('projects').update(columns).eq('id', projectId).select().single());
  }
  return settle(replaceById(demoState().projects, projectId, columns, 'project'));
}

/** Clears all six, so unlinking a partner never leaves a commission behind. */
export function clearCommercialTerms(client: TolvaranClient, projectId: string): Promise<ProjectRow> {
  return setCommercialTerms(client, projectId, NO_COMMERCIAL_TERMS);
}
