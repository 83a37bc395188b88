import { lazy, Suspense, useEffect, useRef, useState, type ReactNode } from 'react';
import { useQuery } from '@tanstack/react-query';
import { useNavigate, useParams, useSearch } from '@tanstack/react-router';
import { ArrowLeft, ArrowUpRight, FolderSearch, History } from 'lucide-react';
import { PageHeader } from '@/components/layout/PageHeader';
import { Panel } from '@/components/layout/Panel';
import { readGate } from '@/components/layout/readGate';
import { SectionTabs } from '@/components/layout/SectionTabs';
import { useSectionTabs } from '@/components/layout/sectionTabs';
import { SplitLayout } from '@/components/layout/SplitLayout';
import { StatRow, StatTile } from '@/components/layout/StatTile';
import { Badge } from '@/components/ui/Badge';
import { Button } from '@/components/ui/Button';
import { EmptyState } from '@/components/ui/EmptyState';
import { TabPanel } from '@/components/ui/Tabs';
import { Tooltip } from '@/components/ui/Tooltip';
import { PAGE_STACK } from '@/components/ui/variants';
import { useSession } from '@/features/auth/session';
import { isDemoMode } from '@/lib/env';
import { dataKeys, gateEvidence, getBriefVersions, getProject, listPayments, listTransitions } from '@/lib/data';
import { predictGate, asPipelineRole, type GateCheck } from '@/lib/gates';
import { ROLE_LABELS, can } from '@/lib/roles';
import type { AppRoleName, ClientRow, ProjectRow, StageTransitionRow } from '@/lib/supabase';
import { AttestationPanel } from './AttestationPanel';
import type { AttestationId } from './attestations';
import { EvidenceSummarySlot } from './EvidenceSummarySlot';
import { browserLandingEnv, LANDING_TARGET, landOnSection } from './focusLanding';
import { GateChecklist } from './GateChecklist';
import { HistoryDrawer } from './HistoryDrawer';
import {
  daysInStage,
  hashHref,
  isStalled,
  moveAuthoritySentence,
  movesFrom,
  stageLabel,
  stageMeta,
  stageStrip,
  type Move,
} from './model';
import { MoveDialog } from './MoveDialog';
import { AgreementSection } from '@/features/agreements/AgreementSection';
import { RepositorySection } from '@/features/repo/RepositorySection';
import { ProjectBriefTab } from './ProjectBriefTab';
import { ProjectClientControl } from './ProjectClientControl';
import { ProjectCommercialTab } from './ProjectCommercialTab';
import { ReferralPricingSection } from './ReferralPricing';
import { ProjectDangerZone } from './ProjectDangerZone';
import { FOCUS_SECTIONS, PROJECT_SECTIONS, sectionOffered, tabsFor, type ProjectFocusValue } from './projectTabs';
import { RefusalPanel } from './RefusalPanel';
import type { AdvanceFailure } from './refusal';
import { StageStrip } from './StageStrip';

// The QA panel carries the evidence parsers; it is fetched when its tab is first opened.
const QaPanel = lazy(() => import('@/features/qa/QaPanel').then((m) => ({ default: m.QaPanel })));

export const END_OF_PIPELINE_TEXT =
  "Stage 7 is the end of the pipeline. What happens here is the retro — lessons PR'd to the Plim repo and every brief defect triaged back into the brief standard — and it belongs to the owner or a senior dev, in git, not in this app.";

export function moveLabel(move: Move): string {
  const name = stageMeta(move.to)?.name ?? '';
  return move.bounce ? `Send back to ${move.to} — ${name}` : `Advance to ${move.to} — ${name}`;
}

/**
 * Enabled by the role alone, whatever the checklist says: the only honest
 * thing a button can do is ask. A deep link to its panel lands on it (on the
 * tooltip's holder when the role may not move), not on a remedy above it.
 */
export function MoveButton({ move, role, onPick }: { move: Move; role: AppRoleName | null; onPick: (move: Move) => void }) {
  const acting = asPipelineRole(role);
  const allowed = acting !== null && move.roles.includes(acting);
  const landing = { [LANDING_TARGET]: '' };
  const button = (
    <Button variant={move.bounce ? 'secondary' : 'primary'} disabled={!allowed} onClick={() => onPick(move)} {...(allowed ? landing : {})}>
      {moveLabel(move)}
    </Button>
  );
  if (allowed) return button;
  return (
    <Tooltip content={moveAuthoritySentence(move, (r) => ROLE_LABELS[r])}>
      <span tabIndex={0} className="inline-flex" {...landing}>
        {button}
      </span>
    </Tooltip>
  );
}

export interface GateTile {
  value: string;
  tone: 'neutral' | 'warn';
  hint: string;
}

/** The "Gate checks" tile: "—" without a next stage or when the evidence could not be read, "…" while reading. */
export function gateChecksTile(hasForward: boolean, state: 'pending' | 'error' | 'ready', checks: readonly GateCheck[]): GateTile {
  if (!hasForward) return { value: '—', tone: 'neutral', hint: 'Nothing left to ask for' };
  const hint = 'Met, of what the gate wants';
  if (state === 'pending') return { value: '…', tone: 'neutral', hint };
  if (state === 'error') return { value: '—', tone: 'neutral', hint };
  const met = checks.filter((c) => c.ok).length;
  return { value: `${met}/${checks.length}`, tone: met < checks.length ? 'warn' : 'neutral', hint };
}

const STATUS_WORDS: Record<ProjectRow['status'], string> = {
  active: 'active',
  on_hold: 'on hold',
  launched: 'launched',
  archived: 'archived',
};

export function ProjectDetail() {
  const { client, session } = useSession();
  const role = session?.profile.role ?? null;
  const params = useParams({ strict: false }) as { projectId?: string };
  const projectId = params.projectId ?? '';
  const search = useSearch({ strict: false }) as { focus?: ProjectFocusValue };
  const navigate = useNavigate();
  const demo = isDemoMode();

  const projectQuery = useQuery({
    queryKey: dataKeys.projects.detail(projectId),
    queryFn: () => getProject(client, projectId),
    enabled: projectId !== '',
  });
  const transitionsQuery = useQuery({
    queryKey: dataKeys.stage.transitions(projectId),
    queryFn: () => listTransitions(client, projectId),
    enabled: projectId !== '',
  });
  const evidenceQuery = useQuery({
    queryKey: [...dataKeys.evidence.byProject(projectId), 'gate'],
    queryFn: () => gateEvidence(client, projectId),
    enabled: projectId !== '',
  });
  const mayClients = can(role, 'clients.manage');
  const clientsQuery = useQuery({
    queryKey: dataKeys.clients.list(),
    queryFn: () => client.db.listClients(),
    enabled: mayClients,
  });
  // Tied to the capability, never to the open tab: the header's client link shows on every tab.
  const mayMoney = can(role, 'project.economics.write');
  const ledgerFilter = { projectId };
  const paymentsQuery = useQuery({
    queryKey: dataKeys.payments.list(ledgerFilter),
    queryFn: () => listPayments(client, ledgerFilter),
    enabled: mayMoney && projectId !== '',
  });
  const briefsQuery = useQuery({
    queryKey: dataKeys.briefs.versions(projectId),
    queryFn: () => getBriefVersions(client, projectId),
    enabled: projectId !== '',
  });

  // The screen's own state; all of it belongs to one project.
  const [picked, setPicked] = useState<Move | null>(null);
  const [refusal, setRefusal] = useState<AdvanceFailure | null>(null);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [highlight, setHighlight] = useState<AttestationId | null>(null);
  const seenProject = useRef(projectId);
  useEffect(() => {
    if (seenProject.current === projectId) return;
    seenProject.current = projectId;
    setPicked(null);
    setRefusal(null);
    setHistoryOpen(false);
    setHighlight(null);
  }, [projectId]);

  const focus = search.focus;
  const focusSection = focus ? FOCUS_SECTIONS[focus] : null;
  // A section on a tab this role is not offered is no place to land; the parameter is spent all the same.
  const requested = focusSection !== null && sectionOffered(role, focusSection) ? focusSection : null;
  const tabs = useSectionTabs({ sections: PROJECT_SECTIONS, initial: 'overview', requestedSection: requested, resetKey: projectId });
  const project = projectQuery.data ?? null;
  const known = project !== null;

  // A parameter left in the address would make the palette's command do nothing the second time.
  const spendFocus = () => {
    if (focus) void navigate({ to: '/projects/$projectId', params: { projectId }, search: {}, replace: true });
  };

  const attestationJump = useRef<AttestationId | null>(null);
  const { pendingSection, clearPending } = tabs;
  useEffect(() => {
    if (!known || pendingSection === null) return;
    return landOnSection(pendingSection, browserLandingEnv(), () => {
      clearPending();
      spendFocus();
      const jump = attestationJump.current;
      attestationJump.current = null;
      if (jump) {
        requestAnimationFrame(() => {
          const el = document.getElementById(`attestation-${jump}`);
          el?.scrollIntoView?.({ block: 'center' });
          el?.querySelector<HTMLButtonElement>('button:not([disabled])')?.focus({ preventScroll: true });
        });
      }
    });
    // The landing restarts only for a new section or project; a waiting one is cancelled then.
  }, [known, pendingSection, projectId]);

  useEffect(() => {
    if (!known || focus !== 'history') return;
    setHistoryOpen(true);
    spendFocus();
  }, [known, focus]);

  useEffect(() => {
    if (known && focusSection !== null && requested === null) spendFocus();
  }, [known, focusSection, requested]);

  const jumpToAttestation = (id: AttestationId) => {
    setHighlight(id);
    attestationJump.current = id;
    tabs.showSection('project-attestations');
  };

  const gate = readGate([projectQuery], 'Reading the project…', { enabled: projectId !== '' });
  if (gate !== null) return gate;
  if (!project) {
    return (
      <EmptyState
        icon={FolderSearch}
        title="No project at that address"
        description={`Nothing in this workspace has the id ${projectId}. It may have been created in a demo session that has since been reloaded.`}
        action={
          <Button variant="secondary" onClick={() => void navigate({ to: '/pipeline' })}>
            Back to the board
          </Button>
        }
      />
    );
  }

  const transitions = transitionsQuery.data ?? [];
  const moves = movesFrom(project.stage);
  const forward = moves.find((m) => !m.bounce) ?? null;
  const bounces = moves.filter((m) => m.bounce);
  const evidence = evidenceQuery.data ?? null;
  const checks: readonly GateCheck[] = forward && evidence ? predictGate(forward.to, evidence).checks : [];
  const evidenceState = evidenceQuery.isError ? 'error' : evidence ? 'ready' : 'pending';
  const linkedClient = mayClients ? (clientsQuery.data ?? []).find((c) => c.id === project.client_id) ?? null : null;

  return (
    <div className={PAGE_STACK}>
      <ProjectHeader
        project={project}
        linkedClient={linkedClient}
        clientControl={
          mayClients ? (
            <ProjectClientControl project={project} clients={clientsQuery.data ?? []} reading={clientsQuery.isPending} />
          ) : undefined
        }
        transitions={transitionsQuery.data}
        forward={forward}
        tile={gateChecksTile(forward !== null, evidenceState, checks)}
        onHistory={() => setHistoryOpen(true)}
      />
      <SectionTabs
        label="Project sections"
        items={tabsFor(role).map((t) => ({ value: t.value, label: t.label }))}
        value={tabs.value}
        onValueChange={tabs.setValue}
      >
        <TabPanel value="overview">
          <div className="flex flex-col gap-6">
            <Panel title="Stage">
              <StageStrip nodes={stageStrip(project, transitions)} />
            </Panel>
            <SplitLayout
              aside={
                <>
                  <Panel
                    id="project-evidence"
                    title="Evidence"
                    actions={
                      <a
                        href={hashHref(`/evidence/${project.id}`)}
                        className="inline-flex items-center gap-1 text-sm text-accent-text hover:underline"
                      >
                        Open
                        <ArrowUpRight size={12} aria-hidden="true" />
                      </a>
                    }
                  >
                    <EvidenceSummarySlot projectId={project.id} />
                  </Panel>
                  <Panel id="project-attestations" title="Sign-offs">
                    <AttestationPanel project={project} highlight={highlight} />
                  </Panel>
                </>
              }
            >
              <AdvancePanel
                project={project}
                forward={forward}
                refusal={refusal}
                demo={demo}
                role={role}
                checks={checks}
                evidenceGate={readGate([evidenceQuery], 'Reading the gate’s evidence…')}
                onPick={setPicked}
                onAttestation={jumpToAttestation}
              />
              {bounces.length > 0 && (
                <Panel id="project-bounce" title="Sanctioned bounces" tone="quiet" meta={`${bounces.length} available`}>
                  <div className="flex flex-col gap-3">
                    <p className="text-fg-muted">
                      Sending work back is a move the pipeline sanctions, not a failure it tolerates. Each one carries a written
                      reason, and the retro triages that reason into the brief standard.
                    </p>
                    <div className="flex flex-wrap gap-2">
                      {bounces.map((m) => (
                        <MoveButton key={m.to} move={m} role={role} onPick={setPicked} />
                      ))}
                    </div>
                  </div>
                </Panel>
              )}
            </SplitLayout>
          </div>
        </TabPanel>
        <TabPanel value="brief">
          <ProjectBriefTab
            projectId={project.id}
            briefs={briefsQuery.data ?? []}
            pending={briefsQuery.isPending}
            mayAuthor={can(role, 'brief.author')}
          />
        </TabPanel>
        <TabPanel value="repository">
          <RepositorySection project={project} role={role} />
        </TabPanel>
        <TabPanel value="qa">
          <Suspense fallback={<p className="text-fg-muted">Opening the QA review…</p>}>
            <QaPanel project={project} role={role} />
          </Suspense>
        </TabPanel>
        <TabPanel value="agreement">
          <div id="project-agreement">
            <AgreementSection project={project} role={role} />
          </div>
        </TabPanel>
        <TabPanel value="commercial">
          <div className="flex flex-col gap-6">
            <div id="project-commercial">
              <ReferralPricingSection project={project} role={role} />
            </div>
            {mayMoney && (
              <ProjectCommercialTab project={project} linkedClient={linkedClient} payments={paymentsQuery} transitions={transitions} />
            )}
          </div>
        </TabPanel>
      </SectionTabs>
      <ProjectDangerZone key={project.id} project={project} role={role} />
      <MoveDialog
        project={project}
        move={picked}
        checks={picked && !picked.bounce ? checks : []}
        evidence={evidence}
        demo={demo}
        onClose={() => setPicked(null)}
        onFailure={setRefusal}
        onMoved={() => setRefusal(null)}
        onAttestation={jumpToAttestation}
      />
      <HistoryDrawer
        projectId={project.id}
        projectName={project.name}
        open={historyOpen}
        onClose={() => setHistoryOpen(false)}
      />
    </div>
  );
}

interface ProjectHeaderProps {
  project: ProjectRow;
  linkedClient: Pick<ClientRow, 'id' | 'business_name'> | null;
  /** The Client control, for the roles that keep client rows. */
  clientControl?: ReactNode;
  transitions: readonly StageTransitionRow[] | undefined;
  forward: Move | null;
  tile: GateTile;
  onHistory: () => void;
}

export function ProjectHeader({ project, linkedClient, clientControl, transitions, forward, tile, onHistory }: ProjectHeaderProps) {
  const meta = stageMeta(project.stage);
  const days = transitions ? daysInStage(project, transitions) : null;
  const stalled = days !== null && isStalled(days);
  return (
    <PageHeader
      eyebrow={
        <span className="inline-flex flex-wrap items-center gap-2">
          <a href={hashHref('/pipeline')} className="inline-flex items-center gap-1 hover:text-fg">
            <ArrowLeft size={12} aria-hidden="true" />
            Pipeline
          </a>
          <span aria-hidden="true">·</span>
          {linkedClient ? (
            <a href={hashHref(`/clients/${linkedClient.id}`)} className="hover:text-fg">
              {linkedClient.business_name}
            </a>
          ) : (
            <span>{project.client_name}</span>
          )}
        </span>
      }
      title={project.name}
      actions={
        <span className="flex items-end gap-3">
          {clientControl}
          <Button variant="secondary" size="sm" iconStart={History} onClick={onHistory}>
            History
          </Button>
        </span>
      }
      facts={
        project.status !== 'active' ? (
          <Badge tone={project.status === 'archived' ? 'danger' : 'warn'}>{STATUS_WORDS[project.status]}</Badge>
        ) : undefined
      }
      stats={
        <StatRow>
          <StatTile
            emphasis
            label="Build stage"
            value={meta ? `${project.stage} · ${meta.name}` : String(project.stage)}
            hint={meta?.owner}
          />
          <StatTile
            label="Days in stage"
            value={days === null ? '…' : String(days)}
            tone={stalled ? 'warn' : 'neutral'}
            hint={stalled ? 'Past the stall line' : 'Since the last hop'}
          />
          <StatTile
            label="Next gate"
            value={forward ? String(forward.to) : 'None'}
            hint={forward ? stageLabel(forward.to) : 'End of the pipeline'}
          />
          <StatTile label="Gate checks" value={tile.value} tone={tile.tone} hint={tile.hint} />
        </StatRow>
      }
    />
  );
}

interface AdvancePanelProps {
  project: ProjectRow;
  forward: Move | null;
  refusal: AdvanceFailure | null;
  demo: boolean;
  role: AppRoleName | null;
  checks: readonly GateCheck[];
  /** The read gate over the gate evidence: reading, or the failure with its Retry. */
  evidenceGate: ReactNode | null;
  onPick: (move: Move) => void;
  onAttestation: (id: AttestationId) => void;
}

export function AdvancePanel({ project, forward, refusal, demo, role, checks, evidenceGate, onPick, onAttestation }: AdvancePanelProps) {
  return (
    <Panel id="project-advance" title="Advance" meta={forward ? `to ${stageLabel(forward.to)}` : 'end of the pipeline'}>
      <div className="flex flex-col gap-4">
        {refusal && <RefusalPanel failure={refusal} projectId={project.id} demo={demo} onAttestation={onAttestation} />}
        {!forward ? (
          <p className="text-fg-muted">{END_OF_PIPELINE_TEXT}</p>
        ) : (
          <>
            {evidenceGate ?? <GateChecklist checks={checks} projectId={project.id} onAttestation={onAttestation} />}
            <div className="flex flex-wrap items-center gap-3">
              <MoveButton move={forward} role={role} onPick={onPick} />
              <span className="text-sm text-fg-muted">The gate is asked whether or not the checklist is green.</span>
            </div>
          </>
        )}
      </div>
    </Panel>
  );
}
