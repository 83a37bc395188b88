import { Link } from '@tanstack/react-router';
import { Panel } from '@/components/layout';
import { houseDate, plural } from '@/lib/format';
import type { Bounce, ReworkSummary } from '@/lib/economics';
import { BarRow, Fact, Facts, PanelNote } from './parts';

export function QualityPanel({ projectId, rework, bounces }: { projectId: string; rework: ReworkSummary; bounces: readonly Bounce[] }) {
  if (rework.runCount === 0 && bounces.length === 0) {
    return (
      <Panel title="Quality" level={4}>
        <p className="text-sm text-fg-muted">
          No QA run is archived for this project yet. Import its QA report file on the{' '}
          <Link to="/evidence/$projectId" params={{ projectId }} className="underline">
            evidence screen
          </Link>{' '}
          and the rounds to zero blockers appear here.
        </p>
      </Panel>
    );
  }
  const mostOpen = Math.max(0, ...rework.curve.map((p) => p.blockersOpen));
  return (
    <Panel title="Quality" level={4}>
      {rework.runCount > 0 && (
        <>
          <Facts>
            <Fact label="QA rounds to zero blockers">{rework.roundsToZeroBlockers ?? 'not reached yet'}</Fact>
            <Fact label="Distinct blockers found">
              {rework.totalBlockersFound}
              {rework.unidentifiedBlockers > 0 && ` (${rework.unidentifiedBlockers} without an id)`}
            </Fact>
            <Fact label="Open on the latest run">{rework.stillOpen}</Fact>
          </Facts>
          <ul className="mt-3 flex flex-col gap-2" aria-label="Open blockers per run">
            {rework.curve.map((p, i) => (
              <BarRow key={`${p.run}-${i}`} label={`run ${p.run}`} share={mostOpen > 0 ? p.blockersOpen / mostOpen : 0}>
                {p.blockersOpen} open · {p.verdict}
              </BarRow>
            ))}
          </ul>
          {rework.gradeHistory.length > 0 && (
            <p className="mt-2 text-sm text-fg-muted">
              Internal-test floor per run: {rework.gradeHistory.map((g) => `r${g.run} ${g.grade}`).join(' · ')}
            </p>
          )}
        </>
      )}
      {bounces.length > 0 && (
        <ul className="mt-3 flex flex-col gap-1 text-sm" aria-label="Bounces">
          {bounces.map((b, i) => (
            <li key={`${b.at}-${i}`}>
              <span className="font-mono">
                {b.from_stage} → {b.to_stage}
              </span>
              , {houseDate(b.at)}
              {b.note && <span className="text-fg-muted"> “{b.note}”</span>}
            </li>
          ))}
        </ul>
      )}
      <PanelNote>
        From the{' '}
        <Link to="/evidence/$projectId" params={{ projectId }} className="underline">
          evidence archive
        </Link>{' '}
        · {rework.runCount} archived {plural(rework.runCount, 'run')}
      </PanelNote>
    </Panel>
  );
}
