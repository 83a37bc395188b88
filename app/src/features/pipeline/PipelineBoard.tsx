import { memo, useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { useQuery } from '@tanstack/react-query';
import { useNavigate, useSearch } from '@tanstack/react-router';
import { Plus } from 'lucide-react';
import { PageHeader } from '@/components/layout/PageHeader';
import { readGate } from '@/components/layout/readGate';
import { StatRow, StatTile } from '@/components/layout/StatTile';
import { Button } from '@/components/ui/Button';
import { Tooltip } from '@/components/ui/Tooltip';
import { PAGE_STACK } from '@/components/ui/variants';
import { useSession } from '@/features/auth/session';
import { useStudioSignedIds } from '@/features/contracts/useStudioSignedIds';
import { NO_VALUE, houseDateline } from '@/lib/format';
import { ROLE_LABELS, can, holders } from '@/lib/roles';
import type { PaymentRow, ProjectRow } from '@/lib/supabase';
import { BoardLanes, type CardPlace } from './BoardLanes';
import { contractsRead, ledgerRead, profilesRead, projectsRead } from './boardReads';
import { agreementChips, boardStats, greetingFor, rowsByProject, stalledSentence, unplacedSentence, type AgreementChip, type BoardStats } from './board';
import { devFillProjects } from './devFill';
import { firstBoard } from './firstLayout';
import { buildBoard, daysInStage, isStalled, joinRoleLabels } from './model';
import { NewProjectDialog } from './NewProjectDialog';
import { ProjectCard } from './ProjectCard';
import { useProjectHistories } from './useProjectHistories';

export const CREATE_HOLDERS_SENTENCE = `${joinRoleLabels(holders('project.create').map((r) => ROLE_LABELS[r]))} creates a project.`;

/** "Good afternoon, Maya." — the greeting and "." alone when the name is empty. */
export function boardTitle(at: Date, displayName: string): string {
  const first = displayName.trim().split(/\s+/)[0] ?? '';
  return first === '' ? `${greetingFor(at)}.` : `${greetingFor(at)}, ${first}.`;
}

/**
 * Memoised on the four numbers' object, so a render that changes none of them
 * redraws no tile. A figure not yet known shows the dash with no hint: a 0 or
 * "Nothing is waiting" before the histories answer would be a claim.
 */
export const BoardTiles = memo(function BoardTiles({ stats }: { stats: BoardStats | null }) {
  const v = (n: number | undefined) => (stats ? String(n) : NO_VALUE);
  const waits = stats && !stats.waitsPending ? stats : null;
  const longest = waits?.longest ?? null;
  return (
    <StatRow>
      <StatTile emphasis label="Active" value={v(stats?.live)} hint="Projects on the board" />
      <StatTile label="In build" value={v(stats?.inFlight)} hint="Past the brief, not yet released" />
      <StatTile
        label="No movement"
        value={waits ? String(waits.stalled) : NO_VALUE}
        tone={waits && waits.stalled > 0 ? 'warn' : 'neutral'}
        hint={waits ? (waits.stalled > 0 ? 'Waiting on a person' : 'Nothing is waiting too long') : undefined}
      />
      <StatTile
        label="Longest wait"
        value={longest ? `${longest.days}d` : NO_VALUE}
        tone={longest && isStalled(longest.days) ? 'warn' : 'neutral'}
        hint={waits ? (longest ? longest.name : 'Nothing is waiting') : undefined}
      />
    </StatRow>
  );
});

function NewProjectButton({ allowed, onOpen }: { allowed: boolean; onOpen: () => void }) {
  const button = (
    <Button variant="secondary" size="sm" iconStart={Plus} disabled={!allowed} onClick={onOpen}>
      New project
    </Button>
  );
  if (allowed) return button;
  // A disabled button takes no focus; the wrapper carries the tooltip to keyboard and pointer alike.
  return (
    <Tooltip content={CREATE_HOLDERS_SENTENCE}>
      <span tabIndex={0} className="inline-flex">
        {button}
      </span>
    </Tooltip>
  );
}

function groupByProject(rows: readonly PaymentRow[] | undefined): ReadonlyMap<string, PaymentRow[]> | undefined {
  return rows ? rowsByProject(rows) : undefined;
}

export function PipelineBoard() {
  const { client, session } = useSession();
  const role = session?.profile.role ?? null;
  const search = useSearch({ strict: false }) as { new?: string };
  const navigate = useNavigate();
  const [openedHere, setOpenedHere] = useState(false);
  const fromAddress = search.new === 'project';
  const dialogOpen = openedHere || fromAddress;

  // The frame reads these ahead of a visit (boardReads), so the first render usually finds them answered.
  const projectsQuery = useQuery(projectsRead(client));
  const projects = useMemo(() => (projectsQuery.data ? devFillProjects(projectsQuery.data) : undefined), [projectsQuery.data]);
  // The per-project reads (histories here, evidence on the cards) start once
  // the cards have painted: a thousand of them cost more than the frame that
  // shows the board.
  const [painted, setPainted] = useState(false);
  useEffect(() => {
    if (!projects || painted) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setPainted(true), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [projects, painted]);
  const ids = useMemo(() => (painted && projects ? projects.map((p) => p.id) : []), [projects, painted]);

  const transitions = useProjectHistories(client, ids);

  const mayMoney = can(role, 'project.economics.write');
  const ledger = useQuery({ ...ledgerRead(client), enabled: mayMoney });
  const profiles = useQuery(profilesRead(client));
  const mayAgreements = can(role, 'agreements.manage');
  const contracts = useQuery({ ...contractsRead(client), enabled: mayAgreements });
  const contractRows = useMemo(() => contracts.data?.map((b) => b.agreement), [contracts.data]);
  const countersigned = useStudioSignedIds(contractRows, 'signed', mayAgreements);

  // One clock reading for the whole pass: the header, the days and the order agree.
  const now = new Date();
  const nowDay = Math.floor(now.getTime() / 86_400_000);
  // Days are whole calendar days, so the pass is recomputed when the answers change or the day turns.
  const days = useMemo(() => {
    const map = new Map<string, number>();
    for (const p of projects ?? []) {
      const rows = transitions.get(p.id);
      if (rows) map.set(p.id, daysInStage(p, rows, now));
    }
    return map;
  }, [projects, transitions, nowDay]);

  const people = useMemo(
    () => (profiles.data ? new Map(profiles.data.map((p) => [p.id, p.display_name])) : undefined),
    [profiles.data],
  );
  const payments = useMemo(() => groupByProject(mayMoney ? ledger.data : undefined), [mayMoney, ledger.data]);
  // Until the countersignatures are known a signed contract's chip would be a guess.
  const agreements = useMemo(
    () => (contractRows && countersigned ? agreementChips(contractRows, countersigned) : undefined),
    [contractRows, countersigned],
  );

  const closeDialog = () => {
    setOpenedHere(false);
    if (fromAddress) void navigate({ to: '/pipeline', search: {}, replace: true });
  };

  return (
    <BoardView
      now={now}
      displayName={session?.profile.display_name ?? ''}
      projects={projects}
      gate={readGate([projectsQuery], 'Reading the board…')}
      days={days}
      people={people}
      payments={payments}
      agreements={agreements}
      mayCreate={can(role, 'project.create')}
      linkClients={can(role, 'clients.manage')}
      cardReads={painted}
      onNewProject={() => setOpenedHere(true)}
    >
      <NewProjectDialog open={dialogOpen} onClose={closeDialog} />
    </BoardView>
  );
}

export interface BoardViewProps {
  now: Date;
  displayName: string;
  /** Undefined while the projects are being read. */
  projects: readonly ProjectRow[] | undefined;
  /** The read gate's answer for the projects read. */
  gate: ReactNode | null;
  days: ReadonlyMap<string, number>;
  people?: ReadonlyMap<string, string>;
  payments?: ReadonlyMap<string, readonly PaymentRow[]>;
  /** Each project's agreement chip; absent for a role that may not read contracts. */
  agreements?: ReadonlyMap<string, AgreementChip>;
  mayCreate: boolean;
  /** Whether a card's client opens the client's page (a role without the register would be turned away). */
  linkClients: boolean;
  /** Whether the cards read their own evidence yet; the board holds those reads until its first frame is drawn. */
  cardReads?: boolean;
  onNewProject: () => void;
  children?: ReactNode;
}

const NO_PAYMENTS: readonly PaymentRow[] = [];

export function BoardView({ now, displayName, projects, gate, days, people, payments, agreements, mayCreate, linkClients, cardReads = true, onNewProject, children }: BoardViewProps) {
  const stats = useMemo(() => (projects ? boardStats(projects, days) : null), [projects, days]);
  // With no history known yet every wait is 0: the layout the frame prepared ahead of the visit.
  const board = useMemo(
    () => (projects && days.size === 0 ? firstBoard(projects) : buildBoard(projects ?? [], (p) => days.get(p.id) ?? 0)),
    [projects, days],
  );
  const unplaced = unplacedSentence(board.unplaced.map((p) => p.name));
  const renderCard = useCallback(
    (p: ProjectRow, place: CardPlace) => (
      <ProjectCard
        key={p.id}
        project={p}
        position={place.position}
        setSize={place.of}
        days={days.get(p.id) ?? null}
        people={people}
        payments={payments ? (payments.get(p.id) ?? NO_PAYMENTS) : undefined}
        agreement={agreements?.get(p.id) ?? null}
        clientId={linkClients ? (p.client_id ?? null) : null}
        readsEvidence={cardReads}
      />
    ),
    [days, people, payments, agreements, linkClients, cardReads],
  );

  return (
    <div className={PAGE_STACK}>
      <PageHeader
        eyebrow={`The pipeline · ${houseDateline(now)}`}
        title={boardTitle(now, displayName)}
        description={stats && !stats.waitsPending && stats.stalled > 0 ? stalledSentence(stats.stalled) : undefined}
        actions={<NewProjectButton allowed={mayCreate} onOpen={onNewProject} />}
        stats={<BoardTiles stats={gate === null ? stats : null} />}
      />
      {gate !== null && !projects ? (
        <div className="max-w-[42rem]">{gate}</div>
      ) : (
        <>
          <BoardLanes columns={board.columns} renderCard={renderCard} />
          {unplaced && <p className="text-warn-text">{unplaced}</p>}
        </>
      )}
      {children}
    </div>
  );
}
