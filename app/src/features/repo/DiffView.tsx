import { Button } from '@/components/ui/Button';
import { cn } from '@/lib/cn';
import { revealLabel } from '@/lib/platform';
import { diffStat, parseUnifiedDiff, type DiffLineKind } from './diff';
import type { GitDiff } from './wire';

const LINE_TONE: Record<DiffLineKind, string> = {
  add: 'text-ok-text',
  del: 'text-danger-text',
  hunk: 'text-accent-text',
  meta: 'text-fg-faint',
  context: 'text-fg-muted',
};

export interface DiffViewProps {
  file: string;
  diff: GitDiff;
  newFile: boolean;
  onReveal?: () => void;
}

export function DiffView({ file, diff, newFile, onReveal }: DiffViewProps) {
  if (diff.binary) return <p className="text-sm text-fg-muted">{file} is a binary file — there is no line-by-line diff to show.</p>;
  if (diff.truncated)
    return (
      <div className="flex flex-col items-start gap-2 text-sm text-fg-muted">
        <p>The diff for {file} is too large to show here.</p>
        {onReveal ? (
          <Button variant="ghost" size="sm" onClick={onReveal}>
            {revealLabel()}
          </Button>
        ) : null}
      </div>
    );
  if (diff.text === '')
    return (
      <p className="text-sm text-fg-muted">
        {newFile
          ? `${file} is a new file — nothing is tracked yet, so there is no diff. It commits in full.`
          : `No changes to show for ${file}.`}
      </p>
    );
  const lines = parseUnifiedDiff(diff.text);
  const stat = diffStat(lines);
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center gap-3 text-sm">
        <span className="font-mono text-fg">{file}</span>
        <span className="text-ok-text">+{stat.additions}</span>
        <span className="text-danger-text">−{stat.deletions}</span>
      </div>
      <pre className="max-h-96 overflow-auto rounded-md border border-line bg-bg-sunken p-2 font-mono text-xs leading-5" data-testid="diff-lines">
        {lines.map((l, i) => (
          <div key={i} data-kind={l.kind} className={cn('whitespace-pre', LINE_TONE[l.kind])}>
            {l.text === '' ? ' ' : l.text}
          </div>
        ))}
      </pre>
    </div>
  );
}
