// What the partner portal computes from the partner's own view rows: progress,
// each referral's worth to the partner, and the totals per currency. A cut
// that is not agreed is null, never zero.
import { STAGE_NAMES, type PipelineStage } from '@/lib/gates/pipeline';
import type { PartnerProjectStatsRow } from '@/lib/supabase';

export { formatMoney } from '@/lib/money';
export { formatDay } from '@/lib/format';
import { formatDay } from '@/lib/format';

export interface StageProgress {
  readonly percent: number;
  readonly label: string;
}

export interface CurrencyTotals {
  readonly currency: string | null;
  readonly setupValue: number;
  readonly earned: number;
  readonly pending: number;
}

export interface PortalRollup {
  readonly referred: number;
  readonly active: number;
  readonly launched: number;
  readonly totals: readonly CurrencyTotals[];
}

export const EMPTY_ROLLUP: PortalRollup = { referred: 0, active: 0, launched: 0, totals: [] };

const stageName = (stage: number): string | undefined =>
  Number.isInteger(stage) && stage >= 1 && stage <= 7 ? STAGE_NAMES[stage as PipelineStage] : undefined;

export function stageProgress(stage: number): StageProgress {
  const name = stageName(stage);
  if (name === undefined) return { percent: 0, label: `Stage ${stage}` };
  return { percent: Math.round(((stage - 1) / 6) * 100), label: `${stage} · ${name}` };
}

export const isLaunched = (row: Pick<PartnerProjectStatsRow, 'stage'>): boolean => row.stage >= 7;

const cents = (value: number): number => Math.round(value * 100) / 100;

export function partnerCut(row: PartnerProjectStatsRow): number | null {
  if (row.partner_commission_amount != null) return row.partner_commission_amount;
  if (row.partner_commission_rate != null && row.client_setup_price != null) {
    return cents((row.partner_commission_rate * row.client_setup_price) / 100);
  }
  return null;
}

export function cutBasis(row: PartnerProjectStatsRow): string | null {
  if (row.partner_commission_amount != null) return 'agreed as a fixed amount';
  if (row.partner_commission_rate != null) return `${row.partner_commission_rate}% of the setup price`;
  return null;
}

export function portalRollup(rows: readonly PartnerProjectStatsRow[]): PortalRollup {
  let active = 0;
  let launched = 0;
  const totals = new Map<string | null, { setupValue: number; earned: number; pending: number }>();
  for (const row of rows) {
    if (isLaunched(row)) launched += 1;
    else if (row.status === 'active') active += 1;
    const cut = partnerCut(row);
    if (row.client_setup_price == null && cut === null) continue;
    const key = row.currency ?? null;
    const sum = totals.get(key) ?? { setupValue: 0, earned: 0, pending: 0 };
    sum.setupValue = cents(sum.setupValue + (row.client_setup_price ?? 0));
    if (cut !== null) {
      if (isLaunched(row)) sum.earned = cents(sum.earned + cut);
      else sum.pending = cents(sum.pending + cut);
    }
    totals.set(key, sum);
  }
  return { referred: rows.length, active, launched, totals: [...totals].map(([currency, sum]) => ({ currency, ...sum })) };
}

export function activityLine(row: Pick<PartnerProjectStatsRow, 'stage'>): string {
  const name = stageName(row.stage);
  return name === undefined ? `Reached stage ${row.stage}` : `Reached stage ${row.stage} · ${name}`;
}

export function lastUpdateLine(row: Pick<PartnerProjectStatsRow, 'updated_at'>): string {
  return `Last update ${formatDay(row.updated_at)}`;
}
