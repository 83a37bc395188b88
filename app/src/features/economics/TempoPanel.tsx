import { Link } from '@tanstack/react-router';
import { Panel } from '@/components/layout';
import { stageLabel } from '@/features/pipeline/model';
import { houseDate, plural } from '@/lib/format';
import type { CycleSummary, DeadlineDelta } from '@/lib/economics';
import { formatDaysMs } from './derive';
import { BarRow, Fact, Facts, PanelNote } from './parts';

/** "on time", "3d past, at launch", "2d past already" or "5d of margin". */
export function deadlineText(d: DeadlineDelta): string {
  if (d.late) return `${d.deltaDays}d past${d.launched ? ', at launch' : ' already'}`;
  if (d.deltaDays === 0) return 'on time';
  return `${-d.deltaDays}d of margin`;
}

export function TempoPanel({ projectId, cycle, deadline }: { projectId: string; cycle: CycleSummary; deadline: DeadlineDelta | null }) {
  if (cycle.transitionCount === 0) {
    return (
      <Panel title="Tempo" level={4}>
        <p className="text-sm text-fg-muted">The clock starts at the project’s first move on the board.</p>
      </Panel>
    );
  }
  const longest = Math.max(...cycle.dwells.map((d) => d.ms));
  return (
    <Panel title="Tempo" level={4}>
      <ul className="flex flex-col gap-2" aria-label="Time in each stage">
        {cycle.dwells.map((d) => (
          <BarRow key={d.stage} label={stageLabel(d.stage)} share={longest > 0 ? d.ms / longest : 0} minPercent={2}>
            {formatDaysMs(d.ms)}
            {d.entries > 1 && ` × ${d.entries}`}
          </BarRow>
        ))}
      </ul>
      <div className="mt-3">
        <Facts>
          <Fact label={cycle.completed ? 'Cycle (creation → launch)' : 'Elapsed so far'}>{formatDaysMs(cycle.totalMs)}</Fact>
          {!cycle.completed && cycle.currentStage !== null && (
            <Fact label={`In stage ${stageLabel(cycle.currentStage)}`}>{formatDaysMs(cycle.currentStageMs)}</Fact>
          )}
          {deadline && (
            <Fact label={`Deadline ${houseDate(deadline.deadline)}`}>
              <span className={deadline.late ? 'text-warn-text' : undefined}>{deadlineText(deadline)}</span>
            </Fact>
          )}
        </Facts>
      </div>
      <PanelNote>
        From the{' '}
        <Link to="/projects/$projectId" params={{ projectId }} search={{ focus: 'history' }} className="underline">
          transition history
        </Link>{' '}
        · {cycle.transitionCount} {plural(cycle.transitionCount, 'row')}
      </PanelNote>
    </Panel>
  );
}
