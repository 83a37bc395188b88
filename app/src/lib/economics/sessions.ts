// Reported session windows summed per project, with an estimated AI cost at
// public API prices. A model id no tier recognises is priced at the fallback
// tier and flagged, never dropped; so are tokens no model accounts for.
import { extremeInstant } from './instant';

export { formatHours, formatUsd } from './format';

export interface ModelPrice {
  readonly label: string;
  /** US dollars per million tokens. */
  readonly inputPerMTok: number;
  readonly outputPerMTok: number;
  /** Lower-case substrings of a model id. */
  readonly match: readonly string[];
}

export const OPUS_PRICING: ModelPrice = { label: 'Opus 5', inputPerMTok: 5, outputPerMTok: 25, match: ['opus', 'fable'] };
export const SONNET_PRICING: ModelPrice = { label: 'Sonnet 5', inputPerMTok: 3, outputPerMTok: 15, match: ['sonnet'] };
export const HAIKU_PRICING: ModelPrice = { label: 'Haiku 4.5', inputPerMTok: 1, outputPerMTok: 5, match: ['haiku'] };

/** In match order: the first tier with a matching substring wins. */
export const MODEL_PRICING: readonly ModelPrice[] = [OPUS_PRICING, SONNET_PRICING, HAIKU_PRICING];
export const FALLBACK_PRICING = SONNET_PRICING;
export const UNATTRIBUTED_MODEL = '(unattributed)';

export interface TokenSplit {
  readonly input: number;
  readonly output: number;
}

export interface SessionMetricsRowLike {
  readonly session_count: number;
  readonly prompt_count: number;
  readonly touchpoint_count: number;
  readonly claude_seconds: number;
  readonly human_seconds: number;
  readonly tokens_input: number;
  readonly tokens_output: number;
  readonly tokens_by_model: Readonly<Record<string, TokenSplit>> | null;
  readonly window_start: string | null;
  readonly window_end: string | null;
  readonly captured_at?: string | null;
  readonly reported_by?: string | null;
}

export interface ModelCost {
  readonly model: string;
  /** A tier label. */
  readonly pricedAs: string;
  readonly known: boolean;
  readonly tokens: TokenSplit;
  readonly costUsd: number;
}

export interface SessionTotals {
  readonly rowCount: number;
  readonly sessionCount: number;
  readonly promptCount: number;
  readonly touchpointCount: number;
  readonly claudeSeconds: number;
  readonly humanSeconds: number;
  readonly tokensInput: number;
  readonly tokensOutput: number;
  readonly tokensByModel: Readonly<Record<string, TokenSplit>>;
  /** Unrounded. */
  readonly costUsd: number;
  /** Largest first. */
  readonly costByModel: readonly ModelCost[];
  readonly hasUnknownModels: boolean;
  readonly windowStart: string | null;
  readonly windowEnd: string | null;
}

export const EMPTY_SESSION_TOTALS: SessionTotals = {
  rowCount: 0,
  sessionCount: 0,
  promptCount: 0,
  touchpointCount: 0,
  claudeSeconds: 0,
  humanSeconds: 0,
  tokensInput: 0,
  tokensOutput: 0,
  tokensByModel: {},
  costUsd: 0,
  costByModel: [],
  hasUnknownModels: false,
  windowStart: null,
  windowEnd: null,
};

const finite = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export function priceForModel(modelId: string): { price: ModelPrice; known: boolean } {
  const id = modelId.toLowerCase();
  const tier = MODEL_PRICING.find((p) => p.match.some((m) => id.includes(m)));
  return tier ? { price: tier, known: true } : { price: FALLBACK_PRICING, known: false };
}

/** Each count that is not a finite number counts as 0 on its own, so one bad count never zeroes the other's cost. */
export function costOf(tokens: TokenSplit, price: ModelPrice): number {
  const cost = (finite(tokens.input) / 1_000_000) * price.inputPerMTok + (finite(tokens.output) / 1_000_000) * price.outputPerMTok;
  return Number.isFinite(cost) ? cost : 0;
}

function modelCost(model: string, tokens: TokenSplit, tier: { price: ModelPrice; known: boolean }): ModelCost {
  return { model, pricedAs: tier.price.label, known: tier.known, tokens, costUsd: costOf(tokens, tier.price) };
}

export function aggregateSessions(rows: readonly SessionMetricsRowLike[]): SessionTotals {
  if (rows.length === 0) return EMPTY_SESSION_TOTALS;
  const byModel = new Map<string, { input: number; output: number }>();
  let sessionCount = 0;
  let promptCount = 0;
  let touchpointCount = 0;
  let claudeSeconds = 0;
  let humanSeconds = 0;
  let tokensInput = 0;
  let tokensOutput = 0;
  for (const r of rows) {
    sessionCount += finite(r.session_count);
    promptCount += finite(r.prompt_count);
    touchpointCount += finite(r.touchpoint_count);
    claudeSeconds += finite(r.claude_seconds);
    humanSeconds += finite(r.human_seconds);
    tokensInput += finite(r.tokens_input);
    tokensOutput += finite(r.tokens_output);
    for (const [model, split] of Object.entries(r.tokens_by_model ?? {})) {
      const sum = byModel.get(model) ?? { input: 0, output: 0 };
      sum.input += finite(split?.input);
      sum.output += finite(split?.output);
      byModel.set(model, sum);
    }
  }
  const costs = [...byModel.entries()].map(([model, tokens]) => modelCost(model, tokens, priceForModel(model)));
  const attributed = costs.reduce((acc, c) => ({ input: acc.input + c.tokens.input, output: acc.output + c.tokens.output }), { input: 0, output: 0 });
  const rest = { input: Math.max(0, tokensInput - attributed.input), output: Math.max(0, tokensOutput - attributed.output) };
  if (rest.input > 0 || rest.output > 0) costs.push(modelCost(UNATTRIBUTED_MODEL, rest, { price: FALLBACK_PRICING, known: false }));
  costs.sort((a, b) => b.costUsd - a.costUsd);
  return {
    rowCount: rows.length,
    sessionCount,
    promptCount,
    touchpointCount,
    claudeSeconds,
    humanSeconds,
    tokensInput,
    tokensOutput,
    tokensByModel: Object.fromEntries(byModel),
    costUsd: costs.reduce((sum, c) => sum + c.costUsd, 0),
    costByModel: costs,
    hasUnknownModels: costs.some((c) => !c.known),
    windowStart: extremeInstant(rows.map((r) => r.window_start), 'earliest'),
    windowEnd: extremeInstant(rows.map((r) => r.window_end), 'latest'),
  };
}
