import type { ClaudeSessionSummary } from '@/lib/data';
import { formatHours, formatTokens } from '@/lib/economics';
import { formatCount, houseDate, plural } from '@/lib/format';
import { Fact, Facts } from '../parts';

/** The summary exactly as the summariser answered it; nothing here is recomputed. */
export function UploadPreview({ summary }: { summary: ClaudeSessionSummary }) {
  return (
    <div className="flex flex-col gap-3 text-sm">
      <p>
        This records one reporting window against this project. The window is what was measured on this machine — a floor, not a
        total.
      </p>
      <Facts>
        <Fact label="Sessions">{summary.sessionCount}</Fact>
        <Fact label="Prompts">{summary.promptCount}</Fact>
        <Fact label="Touch-points">{summary.touchpointCount}</Fact>
        <Fact label="Claude-hours">{formatHours(summary.claudeSeconds)}</Fact>
        <Fact label="Human-hours (bounded)">{formatHours(summary.humanSeconds)}</Fact>
        <Fact label="Tokens in / out">
          {formatTokens(summary.tokensInput)} / {formatTokens(summary.tokensOutput)}
        </Fact>
        {summary.windowStart && summary.windowEnd && (
          <Fact label="Window">
            {houseDate(summary.windowStart)} – {houseDate(summary.windowEnd)}
          </Fact>
        )}
      </Facts>
      <p className="text-fg-muted">
        Read from <span className="font-mono break-all">{summary.dir}</span> — {summary.filesSeen} {plural(summary.filesSeen, 'file')} seen,{' '}
        {summary.filesSkipped} skipped. Cache-read tokens ({formatCount(summary.tokensCacheRead)}) are shown here but not stored — there is no column
        for them yet.
      </p>
    </div>
  );
}
