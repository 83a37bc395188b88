import { Badge } from '@/components/ui/Badge';
import type { Tone } from '@/components/ui/variants';
import { sortProblems, type Problem, type ProblemSeverity } from '@/lib/evidence';
import { bounded, LIST_LIMIT, MoreLine } from './bounded';

const SEVERITY: Readonly<Record<ProblemSeverity, { tone: Tone; word: string }>> = {
  error: { tone: 'danger', word: 'Refuses' },
  warning: { tone: 'warn', word: 'Check' },
  note: { tone: 'neutral', word: 'Note' },
};

export interface ProblemListProps {
  problems: readonly Problem[];
  emptyLabel: string;
}

/** A parse's problems, refusals first, each with its code, line and sentence; a long list is cut short and counted. */
export function ProblemList({ problems, emptyLabel }: ProblemListProps) {
  if (problems.length === 0) return <p className="text-fg-muted">{emptyLabel}</p>;
  const { shown, more } = bounded(sortProblems(problems), LIST_LIMIT);
  return (
    <>
      <ul className="flex flex-col gap-2">
        {shown.map((p, i) => (
          <li key={`${p.code}-${i}`} className="flex flex-col gap-0.5">
            <span className="flex flex-wrap items-center gap-2">
              <Badge tone={SEVERITY[p.severity].tone}>{SEVERITY[p.severity].word}</Badge>
              <span className="font-mono text-xs text-fg-muted">
                {p.code}
                {p.line !== undefined ? ` · line ${p.line}` : ''}
              </span>
            </span>
            <span>{p.message}</span>
          </li>
        ))}
      </ul>
      <MoreLine count={more} />
    </>
  );
}
