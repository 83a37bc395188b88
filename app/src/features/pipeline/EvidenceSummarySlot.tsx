// The pipeline's one name for a project's evidence summary. The board's cards
// and the project screen depend on this seam, never on the evidence archive
// itself; it draws nothing until the archive's summary joins the build.
export interface EvidenceSummarySlotProps {
  projectId?: string;
  compact?: boolean;
}

export function EvidenceSummarySlot(_props: EvidenceSummarySlotProps) {
  return null;
}
