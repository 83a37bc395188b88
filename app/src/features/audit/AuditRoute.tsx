import { useEffect, useState } from 'react';
import { useNavigate, useSearch } from '@tanstack/react-router';
import { History } from 'lucide-react';
import { PageHeader } from '@/components/layout/PageHeader';
import { Panel } from '@/components/layout/Panel';
import { readFailureSentence, readGate } from '@/components/layout/readGate';
import { Button } from '@/components/ui/Button';
import { EmptyState } from '@/components/ui/EmptyState';
import { FieldRow } from '@/components/ui/field';
import { Select } from '@/components/ui/Select';
import { TextInput } from '@/components/ui/TextInput';
import { PAGE_STACK } from '@/components/ui/variants';
import { useSession } from '@/features/auth/session';
import { AUDIT_ACTOR_ID } from '@/lib/data';
import { can } from '@/lib/roles';
import type { AuditAction } from '@/lib/supabase';
import { AuditRow } from './AuditRow';
import { AUDITED_TABLE_NAMES } from './destination';
import { useAuditPages, type AuditFilters } from './useAuditPages';

export const AUDIT_DESCRIPTION =
  "Every write to the studio's tables, captured by a database trigger underneath the app, the RPCs and the hosted SQL editor alike. The log is append-only: nothing in it can be edited, and there is no revert.";
export const AUDIT_FOOTER =
  "This log does not cover a project's deletion — that tombstone lives on the project's Delete section — or an agreement's events, which keep their own timeline on the project's Agreement tab. Both are append-only in their own right; this table is the rest of the studio's writes.";
export const NOTHING_MATCHES = 'Nothing matches the filters above.';
export const NOTHING_YET = 'Nothing has happened yet — every write to the studio’s tables lands here.';

const ACTION_OPTIONS = [
  { value: '', label: 'All actions' },
  { value: 'insert', label: 'Insert' },
  { value: 'update', label: 'Update' },
  { value: 'delete', label: 'Delete' },
];
const TABLE_OPTIONS = [{ value: '', label: 'All tables' }, ...AUDITED_TABLE_NAMES.map((t) => ({ value: t, label: t }))];

/** The filters as the address search: only the non-empty ones. */
function searchOf(filters: AuditFilters): AuditFilters {
  return {
    ...(filters.table ? { table: filters.table } : {}),
    ...(filters.action ? { action: filters.action } : {}),
    ...(filters.actor ? { actor: filters.actor } : {}),
  };
}

function ActorField({ applied, onApply }: { applied: string; onApply: (actor: string) => void }) {
  const [text, setText] = useState(applied);
  // The applied actor can change from outside the field (an actor button, Clear filters).
  useEffect(() => setText(applied), [applied]);
  const leave = () => {
    const typed = text.trim();
    if (typed === '' || AUDIT_ACTOR_ID.test(typed)) {
      setText(typed);
      if (typed !== applied) onApply(typed);
    } else {
      setText(applied);
    }
  };
  return (
    <FieldRow id="audit-actor" label="Actor id">
      <TextInput
        mono
        size="sm"
        placeholder="uuid"
        value={text}
        onChange={(e) => setText(e.currentTarget.value)}
        onBlur={leave}
        onKeyDown={(e) => {
          if (e.key === 'Enter') e.currentTarget.blur();
        }}
      />
    </FieldRow>
  );
}

export function AuditRoute() {
  const { client, session } = useSession();
  const role = session?.profile.role ?? null;
  const allowed = can(role, 'audit.view');
  const search = useSearch({ strict: false }) as AuditFilters;
  const filters: AuditFilters = searchOf(search);
  const navigate = useNavigate();
  const pages = useAuditPages(client, filters, allowed);
  if (!allowed) return null;

  const apply = (next: AuditFilters) => void navigate({ to: '/audit', search: searchOf(next) as never });
  const filtered = Object.keys(filters).length > 0;
  const clear = () => apply({});
  const gate = readGate([pages.first], 'Reading the log…');

  return (
    <div className={PAGE_STACK}>
      <PageHeader title="Audit" description={AUDIT_DESCRIPTION} />
      <Panel title="Filters" as="div">
        <div className="flex flex-wrap items-end gap-4">
          <FieldRow id="audit-table" label="Table">
            <Select
              size="sm"
              options={TABLE_OPTIONS}
              value={filters.table ?? ''}
              onChange={(e) => apply({ ...filters, table: e.currentTarget.value || undefined })}
            >
              {/* A well-shaped table that is no longer audited still filters, so it must be selectable. */}
              {filters.table && !AUDITED_TABLE_NAMES.includes(filters.table) ? <option value={filters.table}>{filters.table}</option> : null}
            </Select>
          </FieldRow>
          <FieldRow id="audit-action" label="Action">
            <Select
              size="sm"
              options={ACTION_OPTIONS}
              value={filters.action ?? ''}
              onChange={(e) => apply({ ...filters, action: (e.currentTarget.value || undefined) as AuditAction | undefined })}
            />
          </FieldRow>
          <ActorField applied={filters.actor ?? ''} onApply={(actor) => apply({ ...filters, actor: actor || undefined })} />
          {filtered && (
            <Button variant="ghost" size="sm" onClick={clear}>
              Clear filters
            </Button>
          )}
        </div>
      </Panel>
      <Panel title="Log" meta={gate === null ? String(pages.rows.length) : undefined} padding={gate === null && pages.rows.length > 0 ? 'none' : 'md'}>
        {gate ??
          (pages.rows.length === 0 ? (
            <EmptyState
              icon={History}
              title="Nothing recorded"
              description={filtered ? NOTHING_MATCHES : NOTHING_YET}
              action={
                filtered ? (
                  <Button variant="secondary" size="sm" onClick={clear}>
                    Clear filters
                  </Button>
                ) : undefined
              }
            />
          ) : (
            <div className="flex flex-col">
              <ul className="flex flex-col">
                {pages.rows.map((row) => (
                  <AuditRow key={row.id} row={row} onFilterActor={(actor) => apply({ ...filters, actor })} />
                ))}
              </ul>
              {pages.hasMore && (
                <div className="flex flex-wrap items-center justify-center gap-3 p-3">
                  <Button variant="secondary" size="sm" loading={pages.loadingMore} onClick={() => void pages.loadMore()}>
                    Load more
                  </Button>
                  {pages.moreError !== null && (
                    <span role="alert" className="text-danger-text">
                      The next page could not be read. {readFailureSentence(pages.moreError)}
                    </span>
                  )}
                </div>
              )}
            </div>
          ))}
      </Panel>
      <p className="max-w-[68ch] text-sm text-fg-muted">{AUDIT_FOOTER}</p>
    </div>
  );
}
