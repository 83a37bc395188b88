import { UserPlus, Users } from 'lucide-react';
import { PageHeader } from '@/components/layout/PageHeader';
import { Panel } from '@/components/layout/Panel';
import { StatRow, StatTile } from '@/components/layout/StatTile';
import { Avatar } from '@/components/ui/Avatar';
import { Badge } from '@/components/ui/Badge';
import { Button } from '@/components/ui/Button';
import { EmptyState } from '@/components/ui/EmptyState';
import { Select } from '@/components/ui/Select';
import { Switch } from '@/components/ui/Switch';
import { Table, type TableColumn } from '@/components/ui/Table';
import { Tooltip } from '@/components/ui/Tooltip';
import { PAGE_STACK } from '@/components/ui/variants';
import { houseDate } from '@/lib/format';
import { can, ROLE_LABELS, ROLES_IN_ORDER } from '@/lib/roles';
import type { AppRoleName, ProfileRow } from '@/lib/supabase';
import { InviteCard } from './InviteCard';
import { openExternal, SUPABASE_USERS_URL } from './links';
import type { TeamRefusal } from './refusal';
import { teamStats } from './stats';
import { TeamRefusalNote } from './TeamRefusalNote';

export interface TeamScreenViewProps {
  role: AppRoleName | null;
  profiles: readonly ProfileRow[];
  selfId: string | null;
  busyId: string | null;
  refusal: TeamRefusal | null;
  onSetRole: (profile: ProfileRow, role: AppRoleName) => void;
  onActivate: (profile: ProfileRow) => void;
  onRequestOffboard: (profile: ProfileRow) => void;
}

const ROLE_OPTIONS = ROLES_IN_ORDER.map((r) => ({ value: r, label: ROLE_LABELS[r] }));

/** The owner's screen as a pure view; anybody else gets nothing at all. */
export function TeamScreenView({ role, profiles, selfId, busyId, refusal, onSetRole, onActivate, onRequestOffboard }: TeamScreenViewProps) {
  if (!can(role, 'team.manage')) return null;
  const stats = teamStats(profiles);
  const columns: TableColumn<ProfileRow>[] = [
    {
      key: 'member',
      header: 'Member',
      sortable: true,
      sortValue: (p) => p.display_name,
      cell: (p) => (
        // No width of its own to claim: the column takes what the others leave, and the name and address truncate in it.
        <div className="flex w-0 min-w-full items-center gap-2.5">
          <Avatar name={p.display_name} id={p.id} silent />
          <div className="flex min-w-0 flex-col">
            <span className="truncate" dir="auto" title={p.display_name}>
              {p.display_name}
              {p.id === selfId && <span className="text-fg-muted"> (you)</span>}
            </span>
            {p.email && (
              <span className="truncate text-sm text-fg-muted" title={p.email}>
                {p.email}
              </span>
            )}
          </div>
        </div>
      ),
    },
    {
      key: 'role',
      header: 'Role',
      width: '11rem',
      sortable: true,
      sortValue: (p) => ROLE_LABELS[p.role] ?? p.role,
      cell: (p) => (
        <Select
          size="sm"
          aria-label={`Role — ${p.display_name}`}
          // Never narrower than its longest role, whatever the table leaves it.
          className="min-w-max"
          options={ROLE_OPTIONS}
          value={p.role}
          disabled={busyId === p.id}
          onChange={(e) => {
            const next = e.currentTarget.value as AppRoleName;
            if (next !== p.role) onSetRole(p, next);
          }}
        />
      ),
    },
    {
      key: 'status',
      header: 'Status',
      width: '10rem',
      sortable: true,
      sortValue: (p) => (p.active ? 0 : 1),
      cell: (p) => (
        <div className="flex items-center gap-2">
          <Switch
            aria-label={`Active — ${p.display_name}`}
            checked={p.active}
            disabled={busyId === p.id}
            onChange={(e) => (e.currentTarget.checked ? onActivate(p) : onRequestOffboard(p))}
          />
          <Badge tone={p.active ? 'ok' : 'neutral'} srPrefix="Status:">
            {p.active ? 'Active' : 'Inactive'}
          </Badge>
        </div>
      ),
    },
    {
      key: 'joined',
      header: 'Joined',
      width: '8rem',
      align: 'end',
      mono: true,
      sortable: true,
      sortValue: (p) => p.created_at,
      cell: (p) => houseDate(p.created_at),
    },
    {
      key: 'links',
      header: '',
      align: 'end',
      cell: (p) => (
        <div className="flex flex-col items-end whitespace-nowrap text-sm">
          <a href={`#/audit?actor=${encodeURIComponent(p.id)}`} className="text-fg-muted underline-offset-2 hover:text-fg hover:underline">
            Their trail
          </a>
          <Tooltip content={`${p.display_name}'s builds are on the board`}>
            <a href="#/pipeline" className="text-fg-muted underline-offset-2 hover:text-fg hover:underline">
              Their builds
            </a>
          </Tooltip>
        </div>
      ),
    },
  ];

  return (
    <div className={PAGE_STACK}>
      <PageHeader
        title="Team"
        description="Who holds a key to this workspace."
        actions={
          <Button variant="secondary" size="sm" iconStart={UserPlus} onClick={() => void openExternal(SUPABASE_USERS_URL)}>
            Invite
          </Button>
        }
        stats={
          <StatRow>
            <StatTile label="Members" value={String(stats.members)} />
            <StatTile label="Active" value={String(stats.active)} />
            <StatTile label="Owners" value={String(stats.owners)} />
            <StatTile
              label="Not activated"
              value={String(stats.notActivated)}
              tone={stats.notActivated > 0 ? 'warn' : 'neutral'}
              {...(stats.notActivated > 0 ? { hint: 'Cannot sign in yet' } : {})}
            />
          </StatRow>
        }
      />
      {refusal && <TeamRefusalNote refusal={refusal} />}
      <Panel padding="none">
        <Table
          caption="Workspace members"
          density="comfortable"
          columns={columns}
          rows={profiles}
          rowKey={(p) => p.id}
          empty={
            <EmptyState
              icon={Users}
              title="Nobody here yet"
              description="Profiles appear the moment an account exists in the Supabase dashboard — see below."
            />
          }
        />
      </Panel>
      <InviteCard />
    </div>
  );
}
