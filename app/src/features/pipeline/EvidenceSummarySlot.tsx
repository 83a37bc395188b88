// The pipeline's one name for a project's evidence summary. The board's cards
// and the project screen depend on this seam, never on the evidence archive itself.
import { EvidenceSummary, type EvidenceSummaryProps } from '@/features/evidence/EvidenceSummary';

export type EvidenceSummarySlotProps = EvidenceSummaryProps;

export function EvidenceSummarySlot(props: EvidenceSummarySlotProps) {
  return <EvidenceSummary {...props} />;
}
