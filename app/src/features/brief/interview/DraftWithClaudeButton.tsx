import { Sparkles } from 'lucide-react';
import { Button } from '@/components/ui';

export interface DraftWithClaudeButtonProps {
  readonly visible: boolean;
  readonly blockedBecause: string | null;
  readonly busy: boolean;
  readonly onStart: () => void;
}

export function DraftWithClaudeButton({ visible, blockedBecause, busy, onStart }: DraftWithClaudeButtonProps) {
  if (!visible) return null;
  return (
    <div className="flex max-w-xs flex-col items-end gap-1">
      <Button variant="secondary" iconStart={Sparkles} disabled={blockedBecause !== null || busy} onClick={onStart}>
        {busy ? 'Starting…' : 'Draft with Claude'}
      </Button>
      {blockedBecause !== null && <p className="text-end text-xs text-fg-muted">{blockedBecause}</p>}
    </div>
  );
}
