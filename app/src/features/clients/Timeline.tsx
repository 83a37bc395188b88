import { useState } from 'react';
import { Panel } from '@/components/layout';
import { Button, EmptyState, Select, TextInput } from '@/components/ui';
import { counted, houseDateTime } from '@/lib/format';
import { INTERACTION_KINDS, type ClientInteractionRow, type InteractionKind, type ProfileRow } from '@/lib/supabase';
import { INTERACTION_KIND_LABELS } from './model';
import { textLimit } from '@/lib/data';

export interface TimelineProps {
  interactions: readonly ClientInteractionRow[];
  profiles: readonly Pick<ProfileRow, 'id' | 'display_name'>[];
  busy?: boolean;
  error?: string | null;
  /** Resolves when the entry has landed, so the text can be cleared. */
  onLog?: (kind: InteractionKind, summary: string) => Promise<boolean> | void;
}

export function Timeline({ interactions, profiles, busy = false, error = null, onLog }: TimelineProps) {
  const [kind, setKind] = useState<InteractionKind>('note');
  const [text, setText] = useState('');
  const names = new Map(profiles.map((p) => [p.id, p.display_name]));
  const entries = [...interactions].sort((a, b) => b.occurred_at.localeCompare(a.occurred_at));
  const log = async () => {
    if (!onLog || text.trim() === '' || busy) return;
    const landed = await onLog(kind, text.trim());
    if (landed !== false) setText('');
  };
  return (
    <Panel id="client-timeline" title="Timeline" meta={counted(entries.length, 'entry', 'entries')}>
      {onLog && (
        <form
          className="mb-4 flex flex-col gap-2"
          onSubmit={(e) => {
            e.preventDefault();
            void log();
          }}
        >
          <div className="flex gap-2">
            <Select
              size="sm"
              aria-label="Kind"
              value={kind}
              onChange={(e) => setKind(e.target.value as InteractionKind)}
              options={INTERACTION_KINDS.map((k) => ({ value: k, label: INTERACTION_KIND_LABELS[k] }))}
            />
            {/* A column of its own, so the limit line drops under the field rather than into the row. */}
            <div className="flex w-full min-w-0 flex-col gap-1">
              <TextInput
                size="sm"
                aria-label="What happened?"
                placeholder="What happened?"
                maxLength={textLimit('client_interactions', 'summary')}
                value={text}
                onChange={(e) => setText(e.target.value)}
              />
            </div>
            <Button size="sm" variant="secondary" type="submit" disabled={text.trim() === '' || busy} loading={busy}>
              Log it
            </Button>
          </div>
          {error && (
            <p role="alert" className="text-sm text-danger-text">
              {error}
            </p>
          )}
        </form>
      )}
      {entries.length === 0 ? (
        <EmptyState
          size="sm"
          title="Nothing logged yet"
          description={onLog ? 'Calls, emails, meetings and notes appear here as they happen — log the first one above.' : 'Calls, emails, meetings and notes appear here as they happen.'}
        />
      ) : (
        <ol className="flex flex-col gap-3">
          {entries.map((entry) => (
            <li key={entry.id} className="flex flex-col gap-0.5">
              <span className="text-xs text-fg-muted">
                {INTERACTION_KIND_LABELS[entry.kind]} · {houseDateTime(entry.occurred_at)} ·{' '}
                {entry.actor_id === null ? 'System' : (names.get(entry.actor_id) ?? 'Someone')}
              </span>
              <span className="text-sm text-fg">{entry.summary}</span>
            </li>
          ))}
        </ol>
      )}
    </Panel>
  );
}
