import { Badge } from '@/components/ui/Badge';
import type { Tone } from '@/components/ui/variants';
import type { BriefStatus } from '@/lib/supabase';

const LOOK: Readonly<Record<BriefStatus, { label: string; tone: Tone }>> = {
  draft: { label: 'Draft', tone: 'neutral' },
  signed: { label: 'Signed', tone: 'ok' },
  amended: { label: 'Amended', tone: 'warn' },
};

export function BriefStatusBadge({ status }: { status: BriefStatus }) {
  const look = LOOK[status];
  return (
    <Badge tone={look.tone} srPrefix="Brief status:">
      {look.label}
    </Badge>
  );
}
