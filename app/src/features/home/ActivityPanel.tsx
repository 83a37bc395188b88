import { Panel } from '@/components/layout/Panel';
import { Avatar } from '@/components/ui/Avatar';
import { EmptyState } from '@/components/ui/EmptyState';
import { MONO_NUM } from '@/components/ui/variants';
import { auditDestination, destinationHref } from '@/features/audit/destination';
import { cn } from '@/lib/cn';
import type { ActivityItem } from '@/lib/data';
import { houseDateTime, timeAgo } from '@/lib/format';

export const NO_ACTIVITY_TITLE = 'Nothing has moved yet';
export const NO_ACTIVITY_SENTENCE =
  'Stage moves, client conversations, contract events and every audited write land here as they happen.';

/** Actor id to the e-mail of the first audit row in the feed that names it. */
export function actorNames(items: readonly ActivityItem[]): Map<string, string> {
  const names = new Map<string, string>();
  for (const item of items) {
    if (item.source.kind !== 'audit') continue;
    const { actor_id: id, actor_email: email } = item.source.row;
    if (id && email && !names.has(id)) names.set(id, email);
  }
  return names;
}

function actorOf(item: ActivityItem): string | null {
  return item.source.row.actor_id ?? null;
}

/** Where an item lives; null when there is nowhere useful to go. */
export function activityHref(item: ActivityItem): string | null {
  const { source } = item;
  switch (source.kind) {
    case 'stage':
      return `#/projects/${encodeURIComponent(source.row.project_id)}`;
    case 'interaction':
      return `#/clients/${encodeURIComponent(source.row.client_id)}`;
    case 'agreement':
      return `#/contracts/${encodeURIComponent(source.agreement.id)}`;
    case 'audit':
      return destinationHref(auditDestination(source.row.table_name, source.row.row_pk));
  }
}

export function ActivityPanel({ items, now }: { items: readonly ActivityItem[]; now?: Date }) {
  const names = actorNames(items);
  const at = (now ?? new Date()).getTime();
  return (
    <Panel id="home-activity" aria-label="Recent activity" title="Recent activity" meta={String(items.length)}>
      {items.length === 0 ? (
        <EmptyState size="sm" title={NO_ACTIVITY_TITLE} description={NO_ACTIVITY_SENTENCE} />
      ) : (
        <ul className="flex flex-col">
          {items.map((item) => {
            const actor = actorOf(item);
            const href = activityHref(item);
            return (
              <li key={item.key} className="flex min-w-0 items-center gap-3 border-b border-line-faint py-2 last:border-b-0">
                {/* No actor, no avatar: a blank one would claim a person was involved. */}
                {actor !== null && <Avatar size="xs" id={actor} name={names.get(actor) ?? null} />}
                <div className="flex min-w-0 flex-1 flex-col">
                  {href !== null ? (
                    <a href={href} className="truncate text-fg underline-offset-2 hover:underline">
                      {item.summary}
                    </a>
                  ) : (
                    <span className="truncate text-fg">{item.summary}</span>
                  )}
                  {item.detail && <span className="truncate text-sm text-fg-muted">{item.detail}</span>}
                </div>
                <span title={houseDateTime(item.at)} className={cn(MONO_NUM, 'shrink-0 text-xs text-fg-muted')}>
                  {timeAgo(item.at, at)}
                </span>
              </li>
            );
          })}
        </ul>
      )}
    </Panel>
  );
}
