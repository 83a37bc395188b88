// The one mapping from evidence values to display tones and labels, shared
// by the lanes, the confirm screen and the chips.
import type { Tone } from '@/components/ui/variants';
import { firstRuleWord } from '@/lib/evidence/words';
import type { HandoffStatus, InternalTestStatus, QaVerdict } from '@/lib/supabase';
import { houseDate } from '@/lib/format';

export const VERDICT_TONE: Readonly<Record<QaVerdict, Tone>> = {
  PASS: 'ok',
  BLOCKED: 'danger',
  BOUNCED: 'warn',
  ABORTED: 'warn',
};

export const INTERNAL_TEST_TONE: Readonly<Record<InternalTestStatus, { tone: Tone; label: string }>> = {
  real: { tone: 'ok', label: 'REAL' },
  hollow: { tone: 'danger', label: 'HOLLOW' },
  stale: { tone: 'danger', label: 'STALE' },
};

export const HANDOFF_TONE: Readonly<Record<HandoffStatus, { tone: Tone; label: string; meaning: string }>> = {
  imported: { tone: 'neutral', label: 'IMPORTED', meaning: 'Archived, but not handed over. The stage-6 gate wants it submitted.' },
  submitted: { tone: 'warn', label: 'SUBMITTED', meaning: 'The developer has handed it to the Release Manager.' },
  accepted: { tone: 'ok', label: 'ACCEPTED', meaning: 'The Release Manager has taken it.' },
};

export function severityTone(severity: string): Tone {
  if (firstRuleWord(severity, ['ACCEPTED'])) return 'warn';
  if (firstRuleWord(severity, ['BLOCKER', 'CRITICAL'])) return 'danger';
  return 'neutral';
}

export function findingStatusTone(status: string): Tone {
  if (firstRuleWord(status, ['withdraw'])) return 'neutral';
  if (firstRuleWord(status, ['accept'])) return 'warn';
  if (firstRuleWord(status, ['fix', 'clos', 'resolv'])) return 'ok';
  return 'danger';
}

export function blockerTone(count: number): Tone {
  return count === 0 ? 'ok' : 'danger';
}

export function shortDate(timestamp: string | null | undefined): string {
  return timestamp ? houseDate(timestamp) : '';
}
