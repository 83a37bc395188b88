import { Badge } from '@/components/ui/Badge';
import { Tooltip } from '@/components/ui/Tooltip';
import { ENV, demoReasonSentence, isDemoMode } from '@/lib/env';

export const DEMO_CHIP_TEXT = 'Demo — no backend';
// Composed from the text so the accessible name begins with the visible words.
export const DEMO_CHIP_LABEL = `${DEMO_CHIP_TEXT}. Nothing is saved.`;

/** The permanent sign that this build runs on the in-memory store. */
export function DemoChip() {
  if (!isDemoMode(ENV) || ENV.mode !== 'demo') return null;
  return (
    <Tooltip content={demoReasonSentence(ENV)} placement="bottom">
      <button type="button" aria-label={DEMO_CHIP_LABEL} className="inline-flex cursor-default rounded-pill">
        <Badge tone="warn" variant="outline">
          {DEMO_CHIP_TEXT}
        </Badge>
      </button>
    </Tooltip>
  );
}
