// The version strip and the amendment log beside the brief form.
import { Badge } from '@/components/ui';
import { displayStoredVersion } from '@/lib/brief';
import type { BriefAmendmentRow, BriefRow, BriefStatus } from '@/lib/supabase';

// In a version list the useful fact about an amended row is that a later one replaced it.
const STRIP: Readonly<Record<BriefStatus, { label: string; tone: 'neutral' | 'ok' | 'warn' }>> = {
  draft: { label: 'Draft', tone: 'neutral' },
  signed: { label: 'Signed', tone: 'ok' },
  amended: { label: 'Superseded', tone: 'warn' },
};

export function VersionList({ versions, currentId, onOpen }: { versions: readonly BriefRow[]; currentId: string; onOpen: (briefId: string) => void }) {
  if (versions.length <= 1) return null;
  return (
    <ol aria-label="Versions" className="flex flex-col gap-1">
      {versions.map((row) => {
        const look = STRIP[row.status];
        const badge = <Badge tone={look.tone}>{look.label}</Badge>;
        return (
          <li key={row.id} className="flex items-center gap-2 text-sm">
            {row.id === currentId ? (
              <span aria-current="true" className="font-mono font-medium text-fg">
                {displayStoredVersion(row.version)}
              </span>
            ) : (
              <button type="button" className="font-mono text-fg-muted underline-offset-2 hover:underline" onClick={() => onOpen(row.id)}>
                {displayStoredVersion(row.version)}
              </button>
            )}
            {badge}
          </li>
        );
      })}
    </ol>
  );
}

function changeLines(row: BriefAmendmentRow) {
  const text = (value: unknown) => (typeof value === 'string' && value.trim() !== '' ? value : '—');
  return row.changes.map((change) => {
    const field = typeof change.field_id === 'string' && change.field_id !== '' ? change.field_id : 'a field';
    return `${field}: ${text(change.old)} → ${text(change.new)}`;
  });
}

/** Reads the table rows, not the payload's copy: the table is the audit trail. */
export function AmendmentsSection({ amendments }: { amendments: readonly BriefAmendmentRow[] }) {
  if (amendments.length === 0) return null;
  return (
    <section className="flex flex-col gap-3 rounded-lg border border-line bg-card p-4" aria-labelledby="amendments-heading">
      <div className="flex items-baseline justify-between">
        <h4 id="amendments-heading" className="font-medium text-fg">
          Amendments
        </h4>
        <span className="text-sm text-fg-muted">{amendments.length} since sign-off</span>
      </div>
      <p className="text-sm text-fg-muted">docs/12 §13 — every change since sign-off, appended and never rewritten.</p>
      <ul className="flex flex-col gap-3">
        {amendments.map((row) => (
          <li key={row.id} className="flex flex-col gap-1 text-sm">
            <div className="flex flex-wrap items-center gap-2">
              <span className="font-mono">
                {displayStoredVersion(row.from_version)} → {displayStoredVersion(row.to_version)}
              </span>
              <Badge tone={row.bump === 'major' ? 'warn' : 'neutral'}>{row.bump === 'major' ? 'Major' : 'Minor'}</Badge>
              <span className="font-mono text-xs text-fg-muted">{row.created_at.slice(0, 10)}</span>
              <span className="font-mono text-xs text-fg-muted">{row.cm_initials}</span>
            </div>
            {changeLines(row).map((line, index) => (
              <p key={index} className="text-fg">
                {line}
              </p>
            ))}
            <p className="text-fg-muted">{row.reason}</p>
            <p className="text-fg-muted">
              <span className="text-fg">Impact</span> {row.impact}
            </p>
          </li>
        ))}
      </ul>
    </section>
  );
}
