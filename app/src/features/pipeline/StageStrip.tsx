import { CornerDownLeft } from 'lucide-react';
import { Tooltip } from '@/components/ui/Tooltip';
import { MONO_LABEL, MONO_NUM } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import type { StageNode } from './model';

/** "Build stage 5 — QA review · tr-qa", with the visits when it was entered more than once. */
export function stageNodeTitle(node: StageNode): string {
  const base = `Build stage ${node.stage} — ${node.meta.name} · ${node.meta.owner}`;
  return node.visits > 1 ? `${base} · entered ${node.visits} times` : base;
}

/** The warn mark under a stage that was come back to, or null for one walked straight through. */
export function stageReturnMark(node: StageNode): { bounced: boolean; text: string } | null {
  if (node.bouncedIn > 0) return { bounced: true, text: node.bouncedIn > 1 ? `bounced back ×${node.bouncedIn}` : 'bounced back' };
  if (node.visits > 1) return { bounced: false, text: `×${node.visits}` };
  return null;
}

const LABEL = 'max-w-full px-1 text-balance [overflow-wrap:anywhere]';

const MARKER: Record<StageNode['state'], string> = {
  current: 'border-fill bg-fill text-fg-inverted',
  done: 'border-line-strong bg-card text-fg shadow-sm',
  ahead: 'border-line bg-sunken text-fg-faint',
};

/**
 * The seven stages as a rail: strong up to and including the current one.
 * The return marks make a project that came back look different from one
 * that walked straight through, which a progress bar would hide.
 */
export function StageStrip({ nodes }: { nodes: readonly StageNode[] }) {
  return (
    <ol aria-label="The seven pipeline stages" className="grid grid-cols-7 gap-0">
      {nodes.map((node, i) => {
        const before = i > 0 ? node.state !== 'ahead' : null;
        const after = i < nodes.length - 1 ? node.state === 'done' : null;
        const mark = stageReturnMark(node);
        return (
          <li
            key={node.stage}
            aria-current={node.state === 'current' ? 'step' : undefined}
            data-state={node.state}
            className="flex min-w-0 flex-col items-center gap-1.5 text-center"
          >
            <div className="flex w-full items-center">
              <span
                aria-hidden="true"
                className={cn('h-0.5 flex-1', before === null ? 'bg-transparent' : before ? 'bg-fg' : 'bg-line')}
              />
              <Tooltip content={stageNodeTitle(node)}>
                <span
                  tabIndex={0}
                  className={cn(MONO_NUM, 'inline-flex size-6 shrink-0 items-center justify-center rounded-full border text-xs', MARKER[node.state])}
                >
                  {node.stage}
                </span>
              </Tooltip>
              <span
                aria-hidden="true"
                className={cn('h-0.5 flex-1', after === null ? 'bg-transparent' : after ? 'bg-fg' : 'bg-line')}
              />
            </div>
            {/* Wrapped inside the column, never past it: a seventh of the minimum window is narrower than some names. */}
            <span className={cn(LABEL, 'text-sm', node.state === 'ahead' ? 'text-fg-muted' : 'text-fg')}>{node.meta.name}</span>
            <span className={cn(MONO_LABEL, LABEL, 'text-fg-muted')}>{node.meta.ownerShort}</span>
            {mark && (
              <span className="inline-flex items-center gap-1 text-xs text-warn-text">
                {mark.bounced && <CornerDownLeft size={12} aria-hidden="true" />}
                {mark.text}
              </span>
            )}
          </li>
        );
      })}
    </ol>
  );
}
