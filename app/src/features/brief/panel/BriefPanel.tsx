// The panel beside the brief form: it holds the state, the reads and the
// writes; every presentational piece receives its facts and reports back.
import { useEffect, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useNavigate } from '@tanstack/react-router';
import { useToast } from '@/components/ui';
import { useSession, useRole } from '@/features/auth/session';
import { DangerSection, DeleteDraftDialog, renderFor } from '@/features/danger';
import {
  amendGate,
  describeSignFailure,
  displayStoredVersion,
  signGate,
  storedLintResult,
  todayForSigning,
  type GotoSection,
  type LintResult,
  type SignFailure,
} from '@/lib/brief';
import {
  createAmendment,
  dataKeys,
  deleteBriefDraft,
  getBriefVersions,
  invalidateAfterDeletion,
  invalidateBrief,
  invalidateBriefs,
  listAmendments,
  listAssets,
  signBrief,
} from '@/lib/data';
import { describePurgeFailure, type PurgeFailure } from '@/lib/purge';
import type { BriefRow, ProjectRow } from '@/lib/supabase';
import { ExportDialog } from '../export/ExportDialog';
import { buildPack, exportGate } from '../export/pack';
import { useExportRun } from '../export/useExportRun';
import { AmendDialog, type AmendSubmission } from './AmendDialog';
import { AmendmentsSection, VersionList } from './history';
import { exportReadiness, LintPanel, selectFinding } from './LintPanel';
import { SignDialog, type SignSubmission } from './SignDialog';
import { revealLabel } from '@/lib/platform';

export const WIDE_QUERY = '(min-width: 80rem)';

/** Whether the wide layout is showing, following the media query as it changes. */
export function useWideLayout(): boolean {
  const read = () => (typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia(WIDE_QUERY).matches : false);
  const [wide, setWide] = useState(read);
  useEffect(() => {
    if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return;
    const query = window.matchMedia(WIDE_QUERY);
    const onChange = () => setWide(query.matches);
    onChange();
    query.addEventListener?.('change', onChange);
    return () => query.removeEventListener?.('change', onChange);
  }, []);
  return wide;
}

export interface BriefPanelProps {
  live: LintResult;
  layout: 'column' | 'band';
  brief: BriefRow;
  project: ProjectRow | null;
  /** How the editor's read of the project stands; the pack names the project, so it waits for the row. */
  projectRead: 'pending' | 'error' | 'success';
  onRetryProject: () => void;
  goto: GotoSection;
}

export function BriefPanel({ live, layout, brief, project, projectRead, onRetryProject, goto }: BriefPanelProps) {
  const { client, session } = useSession();
  const role = useRole();
  const qc = useQueryClient();
  const navigate = useNavigate();
  const { toast } = useToast();
  const wide = useWideLayout();
  // Both instances are mounted and one is hidden; only the visible one owns the dialogs.
  const ownsDialogs = layout === 'column' ? wide : !wide;

  const projectId = brief.project_id;
  const draft = brief.status === 'draft';
  const [deleteOpen, setDeleteOpen] = useState(false);
  const versions = useQuery({ queryKey: dataKeys.briefs.versions(projectId), queryFn: () => getBriefVersions(client, projectId) });
  const amendments = useQuery({
    queryKey: dataKeys.briefs.amendments(projectId),
    queryFn: () => listAmendments(client, projectId),
    enabled: !draft || deleteOpen,
  });
  const assets = useQuery({ queryKey: dataKeys.assets.byBrief(brief.id), queryFn: () => listAssets(client, brief.id), enabled: !draft || deleteOpen });

  const stored = storedLintResult(brief);
  const effective = draft ? live : stored;
  const sign = signGate({ status: brief.status, role, live: effective, stored });
  const amend = amendGate(brief.status, role, (versions.data ?? []).some((row) => row.status === 'draft'));
  const gate = exportGate(brief.status);
  const pack = !draft && assets.data && projectRead === 'success' ? safePack(brief, project, assets.data, versions.data ?? []) : null;
  const exportRun = useExportRun(client, assets.data ?? [], pack);
  const readiness = exportReadiness({ project: projectRead, assets: assets.status, buildable: pack !== null });
  const retryExport = () => {
    if (projectRead === 'error') onRetryProject();
    if (assets.isError) void assets.refetch();
  };

  const clientName = project?.client_name ?? 'this client';
  const projectName = project?.name ?? 'this project';

  const [signOpen, setSignOpen] = useState(false);
  const [signBusy, setSignBusy] = useState(false);
  const [signFailure, setSignFailure] = useState<SignFailure | null>(null);
  const confirmSign = async (submission: SignSubmission) => {
    if (!session) return;
    setSignBusy(true);
    try {
      const row = await signBrief(client, brief.id, { signedBy: session.userId, cmName: submission.cmName, initials: submission.initials });
      qc.setQueryData(dataKeys.briefs.detail(brief.id), row);
      await invalidateBrief(qc, { projectId, briefId: brief.id });
      setSignOpen(false);
      toast({
        title: `Signed ${displayStoredVersion(row.version)}`,
        description: 'This version is read-only from here. Stage 2 is open, and the export pack is rendered from it.',
        tone: 'ok',
      });
    } catch (err) {
      setSignFailure(describeSignFailure(err));
    } finally {
      setSignBusy(false);
    }
  };

  const [amendOpen, setAmendOpen] = useState(false);
  const [amendBusy, setAmendBusy] = useState(false);
  const [amendFailure, setAmendFailure] = useState<{ message: string; hint: string | null } | null>(null);
  const confirmAmend = async (submission: AmendSubmission) => {
    setAmendBusy(true);
    try {
      const result = await createAmendment(client, projectId, {
        changes: submission.changes,
        reason: submission.reason,
        impact: submission.impact,
        cmInitials: submission.initials,
        kind: submission.kind,
      });
      await invalidateBriefs(qc, projectId);
      setAmendOpen(false);
      void navigate({ to: '/briefs/$briefId', params: { briefId: result.brief.id } });
      toast({
        title: `${displayStoredVersion(result.brief.version)} created`,
        description: `Fill the changes into this draft, then sign it. ${displayStoredVersion(brief.version)} stays the signed version until you do.`,
        tone: 'ok',
      });
    } catch (err) {
      const failure = describeSignFailure(err);
      setAmendFailure({ message: failure.message, hint: failure.hint });
    } finally {
      setAmendBusy(false);
    }
  };

  const [deleteBusy, setDeleteBusy] = useState(false);
  const [deleteFailure, setDeleteFailure] = useState<PurgeFailure | null>(null);
  const confirmDelete = async () => {
    setDeleteBusy(true);
    try {
      const tombstone = await deleteBriefDraft(client, brief.id);
      setDeleteOpen(false);
      // Away first: swept while the editor is mounted, it would re-read a brief that no longer exists.
      await navigate({ to: '/briefs' });
      await invalidateAfterDeletion(qc);
      toast({
        title: `Deleted ${tombstone.slug}`,
        description: 'The draft and everything attached to it is gone. A tombstone records who deleted it and when.',
        tone: 'warn',
      });
    } catch (err) {
      setDeleteFailure(describePurgeFailure(err));
      setDeleteOpen(true);
    } finally {
      setDeleteBusy(false);
    }
  };

  const ownAmendments = (amendments.data ?? []).filter((row) => row.brief_id === brief.id).length;
  const versionStrip =
    (versions.data?.length ?? 0) > 1 ? (
      <VersionList versions={versions.data ?? []} currentId={brief.id} onOpen={(briefId) => void navigate({ to: '/briefs/$briefId', params: { briefId } })} />
    ) : undefined;

  return (
    <div className="flex flex-col gap-4">
      <LintPanel
        live={effective}
        layout={layout}
        status={brief.status}
        stored={{ verdict: stored.verdict, findings: stored.findings.length }}
        sign={sign}
        amend={amend}
        exportPack={gate}
        onSelectFinding={selectFinding(goto)}
        onSign={() => {
          setSignFailure(null);
          setSignOpen(true);
        }}
        onAmend={() => {
          setAmendFailure(null);
          setAmendOpen(true);
        }}
        onExport={exportRun.open}
        exportReadiness={readiness}
        onRetryExport={retryExport}
        versions={versionStrip}
      />
      {!draft && (amendments.data?.length ?? 0) > 0 && <AmendmentsSection amendments={amendments.data ?? []} />}
      {draft && renderFor(role) && (
        <DangerSection
          role={role}
          action="Delete draft…"
          onOpen={() => {
            setDeleteFailure(null);
            setDeleteOpen(true);
          }}
        >
          This version is unsigned, so nothing downstream has read it and no gate depends on it. Deleting it removes the draft and its attached files.
          Signed versions are never deleted on their own.
        </DangerSection>
      )}
      {ownsDialogs && (
        <>
          <SignDialog
            open={signOpen}
            version={brief.version}
            clientName={clientName}
            projectName={projectName}
            date={todayForSigning()}
            defaultName={session?.profile.display_name ?? ''}
            unsaved={sign.unsaved}
            busy={signBusy}
            failure={signFailure}
            onCancel={() => setSignOpen(false)}
            onConfirm={(submission) => void confirmSign(submission)}
          />
          <AmendDialog
            open={amendOpen}
            fromVersion={brief.version}
            clientName={clientName}
            busy={amendBusy}
            failure={amendFailure}
            onCancel={() => setAmendOpen(false)}
            onConfirm={(submission) => void confirmAmend(submission)}
          />
          <DeleteDraftDialog
            open={deleteOpen}
            version={brief.version}
            projectName={projectName}
            clientName={clientName}
            assets={assets.isSuccess ? assets.data.length : null}
            amendments={amendments.isSuccess ? ownAmendments : null}
            busy={deleteBusy}
            failure={deleteFailure}
            onCancel={() => setDeleteOpen(false)}
            onConfirm={() => void confirmDelete()}
          />
          {pack && (
            <ExportDialog
              open={exportRun.isOpen}
              pack={pack}
              version={brief.version}
              desktop={exportRun.desktop}
              revealLabel={revealLabel()}
              phase={exportRun.phase}
              summary={exportRun.summary}
              error={exportRun.error}
              onCancel={exportRun.close}
              onExport={() => void exportRun.run()}
              onReveal={() => void exportRun.reveal()}
            />
          )}
        </>
      )}
    </div>
  );
}

function safePack(...args: Parameters<typeof buildPack>) {
  try {
    return buildPack(...args);
  } catch {
    return null;
  }
}
