import { MONO_LABEL } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import type { AgreementChip } from './board';

/** A build's client-agreement chip: cool once signed, warm while anything is still open. */
export function AgreementChipBadge({ chip }: { chip: AgreementChip }) {
  return (
    <span
      title={`Client agreement — ${chip}`}
      className={cn(
        MONO_LABEL,
        'rounded-pill px-2 py-0.5',
        chip === 'signed' ? 'bg-accent-cool-surface text-accent-cool-text' : 'bg-accent-warm-surface text-accent-warm-text',
      )}
    >
      {chip}
    </span>
  );
}
