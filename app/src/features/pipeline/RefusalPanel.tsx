import { TriangleAlert } from 'lucide-react';
import { Badge } from '@/components/ui/Badge';
import { MONO_LABEL } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import type { AttestationId } from './attestations';
import { RemedyAction } from './GateChecklist';
import { refusalHeadline, remedyFor, type AdvanceFailure } from './refusal';

export const BACKEND_FOOTNOTE = 'The gate refused. The UI predicts; the database decides.';
export const DEMO_FOOTNOTE = 'Refused by the gate running in this app against the same rules — no backend is configured.';

export interface RefusalPanelProps {
  failure: AdvanceFailure;
  projectId: string;
  /** Whether this build runs on the demo store: the footnote says which gate refused. */
  demo: boolean;
  onAttestation?: (id: AttestationId) => void;
  /** Called as the remedy's link is followed. */
  onFollow?: () => void;
}

/** A refusal, printed: the move, the backend's own sentence, the code, what the screen was looking at, the remedy. */
export function RefusalPanel({ failure, projectId, demo, onAttestation, onFollow }: RefusalPanelProps) {
  if (failure.kind === 'other') {
    return (
      <div className="flex flex-col gap-1.5 rounded-lg border border-line bg-sunken p-3">
        <span className={cn(MONO_LABEL, 'text-fg-muted')}>Nothing moved</span>
        <p className="text-fg">{failure.failure.message}</p>
        <p className="text-sm text-fg-muted">
          That is not the gate refusing — it is the backend not answering. The project is where it was.
        </p>
      </div>
    );
  }
  const r = failure.refusal;
  const remedy = r.knownCode ? remedyFor(r.knownCode) : null;
  return (
    <div role="alert" className="flex flex-col gap-2 rounded-lg border border-danger-text/30 bg-danger-surface p-3">
      <div className="flex flex-wrap items-center gap-2">
        <TriangleAlert size={14} aria-hidden="true" className="text-danger-text" />
        <span className="font-medium text-danger-text">{refusalHeadline(r)}</span>
        <Badge tone="danger" variant="outline">
          {r.code}
        </Badge>
      </div>
      <p className="selectable text-fg">{r.sentence}</p>
      {r.hint && <p className="text-sm text-fg-muted">{r.hint}</p>}
      {r.evidenceLine && <p className="text-sm text-fg-muted">This board was looking at: {r.evidenceLine}</p>}
      {remedy && <RemedyAction remedy={remedy} projectId={projectId} onAttestation={onAttestation} onFollow={onFollow} />}
      <p className="text-xs text-fg-muted">{demo ? DEMO_FOOTNOTE : BACKEND_FOOTNOTE}</p>
    </div>
  );
}
