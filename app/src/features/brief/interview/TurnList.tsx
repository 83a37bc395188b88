import { cn } from '@/lib/cn';
import type { InterviewTurn } from '@/lib/interview/stream';

/** The turns as plain text with their line breaks kept: never markup, markdown or links. */
export function TurnList({ turns, className }: { turns: readonly InterviewTurn[]; className?: string }) {
  return (
    <ol className={cn('flex flex-col gap-3', className)} aria-label="Transcript">
      {turns.map((turn, index) => (
        <li key={index} className={cn('flex flex-col gap-1', turn.role === 'cm' && 'items-end')}>
          <span className="text-xs font-medium text-fg-muted">{turn.role === 'cm' ? 'You' : 'Claude'}</span>
          <p
            className={cn(
              'max-w-[85%] whitespace-pre-wrap break-words rounded-md px-3 py-2 text-sm',
              turn.role === 'cm' ? 'bg-bg-sunken' : 'border border-line bg-bg-panel',
            )}
          >
            {turn.text}
          </p>
        </li>
      ))}
    </ol>
  );
}
