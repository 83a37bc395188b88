import { TriangleAlert } from 'lucide-react';
import { MONO_LABEL } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { refusalClosing, type TeamRefusal } from './refusal';

/** A refused write in place: never a toast, so it stays until the next write to the same slot. */
export function TeamRefusalNote({ refusal }: { refusal: TeamRefusal }) {
  return (
    <div role="alert" className="flex gap-3 rounded-md border border-danger-text/30 bg-danger-surface p-3 text-danger-text">
      <TriangleAlert aria-hidden="true" size={16} strokeWidth={1.75} className="mt-0.5 shrink-0" />
      <div className="flex min-w-0 flex-col gap-1">
        <span className={cn(MONO_LABEL)}>{refusal.token ?? 'Nothing was changed'}</span>
        <p className="text-fg">{refusal.body}</p>
        {refusal.hint && <p className="text-fg-muted">{refusal.hint}</p>}
        <p className="text-xs text-fg-muted">{refusalClosing(refusal.token)}</p>
      </div>
    </div>
  );
}
