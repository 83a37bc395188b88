import { Panel } from '@/components/layout';
import { houseDate, plural } from '@/lib/format';
import { formatHours, formatTokens, formatUsd, MODEL_PRICING, type SessionTotals } from '@/lib/economics';
import { Fact, Facts, PanelNote } from './parts';

const TIER_NOTE = MODEL_PRICING.map((p) => `${p.label} $${p.inputPerMTok}/$${p.outputPerMTok}`).join(' · ');

export function CostPanel({ sessions }: { sessions: SessionTotals }) {
  if (sessions.rowCount === 0) {
    return (
      <Panel title="Cost" level={4}>
        <p className="text-sm text-fg-muted">
          No bound machine has reported for this project yet. Bind its ~/.claude/projects folder below and upload a window — until
          then there is no cost figure, not a zero one.
        </p>
      </Panel>
    );
  }
  return (
    <Panel title="Cost" level={4}>
      <Facts>
        <Fact label="Claude-hours">{formatHours(sessions.claudeSeconds)}</Fact>
        <Fact label="Human-hours (bounded estimate)">{formatHours(sessions.humanSeconds)}</Fact>
        <Fact label="Touch-points">{sessions.touchpointCount}</Fact>
        <Fact label="Estimated AI cost">{formatUsd(sessions.costUsd)}</Fact>
      </Facts>
      <ul className="mt-3 flex flex-col gap-1 text-sm" aria-label="Cost by model">
        {sessions.costByModel.map((m) => (
          <li key={m.model} className="flex flex-col">
            {/* Only a model id too long for its line breaks inside itself; the words after it break between words. */}
            <span className="font-mono text-xs text-fg [overflow-wrap:anywhere]">
              {m.model}
              {!m.known && <span className="text-warn-text"> · priced as {m.pricedAs}</span>}
            </span>
            <span className="font-mono text-xs text-fg-muted">
              {formatTokens(m.tokens.input)} in / {formatTokens(m.tokens.output)} out · {formatUsd(m.costUsd)}
            </span>
          </li>
        ))}
      </ul>
      {sessions.hasUnknownModels && (
        <p role="note" className="mt-2 text-sm text-warn-text">
          Some tokens came from a model id no price tier recognises: they were billed at the fallback (Sonnet) rate and counted, not
          dropped.
        </p>
      )}
      <PanelNote>
        {TIER_NOTE} per MTok · {sessions.rowCount} reported {plural(sessions.rowCount, 'window')}
        {sessions.windowStart && sessions.windowEnd && `, ${houseDate(sessions.windowStart)} – ${houseDate(sessions.windowEnd)}`} · a
        floor, not a total.
      </PanelNote>
    </Panel>
  );
}
