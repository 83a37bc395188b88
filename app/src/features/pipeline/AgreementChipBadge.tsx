import { MONO_LABEL } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import type { AgreementChip } from './board';

// Merged once rather than on every card drawn.
const CHIP = {
  signed: cn(MONO_LABEL, 'rounded-pill px-2 py-0.5 bg-accent-cool-surface text-accent-cool-text'),
  open: cn(MONO_LABEL, 'rounded-pill px-2 py-0.5 bg-accent-warm-surface text-accent-warm-text'),
};

/** A build's client-agreement chip: cool once signed, warm while anything is still open. */
export function AgreementChipBadge({ chip }: { chip: AgreementChip }) {
  return (
    <span title={`Client agreement — ${chip}`} className={chip === 'signed' ? CHIP.signed : CHIP.open}>
      {chip}
    </span>
  );
}
