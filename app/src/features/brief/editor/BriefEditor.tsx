// The Brief Builder: one version of a brief, a section at a time, every answer
// saved as it is typed. The row is read once and the payload buffer seeded
// once per brief id and status: re-seeding on every re-read would overwrite
// what was typed while a save was in flight.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useRouter } from '@tanstack/react-router';
import { FileWarning, SearchX } from 'lucide-react';
import { Button, Dialog, EmptyState, Spinner, useToast } from '@/components/ui';
import { useRole, useSession } from '@/features/auth/session';
import {
  findField,
  runLint,
  safeParseBriefData,
  storedLintResult,
  type AssetEntry,
  type BriefData,
  type BriefField,
  type BriefFlagName,
  type BriefValue,
  type SectionId,
} from '@/lib/brief';
import { can } from '@/lib/roles';
import { DataRefusal, dataKeys, getBrief, invalidateBriefs, recordAsset, saveDraft, type AssetDeclaration } from '@/lib/data';
import type { BriefRow } from '@/lib/supabase';
import { AssetManifestRow } from '../assets/AssetManifestRow';
import { useInterviewAvailability } from '../interview/availability';
import { DraftWithClaudeButton } from '../interview/DraftWithClaudeButton';
import { InterviewDrawer } from '../interview/InterviewDrawer';
import { InterviewsPanel } from '../interview/InterviewsPanel';
import { BriefPanel, useWideLayout } from '../panel/BriefPanel';
import { AUTOSAVE_MS, IDLE_SAVE_STATE, createAutosave, type SaveFailure, type SaveState } from './autosave';
import { assetDeclared, briefProgress, editability, neighbourSection, problemOnBlur } from './model';
import { bringTopIntoView } from './paneTop';
import { BriefHeader, ReadOnlyBanner, SectionRail } from './parts';
import { SectionPane } from './SectionPane';

function describeSaveFailure(err: unknown): SaveFailure {
  if (err instanceof DataRefusal) return { message: err.message, conflict: err.refusal === 'STALE_WRITE' };
  if (err instanceof Error && err.message !== '') return { message: err.message, conflict: false };
  return { message: 'The save did not go through.', conflict: false };
}

/** The payload's asset status in the table's spelling; attached is recorded by the upload, never from here. */
function toDeclaration(entry: AssetEntry): AssetDeclaration | null {
  if (entry.status === 'to-come') return { status: 'to_come', dueDate: entry.due_date, ownerName: entry.owner };
  if (entry.status === 'build-without') return { status: 'build_without', cmInitials: entry.cm_initials };
  return null;
}

/** The sticky rail's distance from the top of the scrolling region (top-4). */
const RAIL_OFFSET_PX = 16;

function Centered({ children }: { children: React.ReactNode }) {
  return <div className="flex items-center gap-3 text-fg-muted">{children}</div>;
}

export function BriefEditor({ briefId }: { briefId: string }) {
  const { client } = useSession();
  const role = useRole();
  const qc = useQueryClient();
  const router = useRouter();
  const { toast } = useToast();

  const briefQuery = useQuery({ queryKey: dataKeys.briefs.detail(briefId), queryFn: () => getBrief(client, briefId) });
  const brief = briefQuery.data ?? null;
  const projectId = brief?.project_id ?? '';
  const projectQuery = useQuery({
    queryKey: dataKeys.projects.detail(projectId),
    queryFn: () => client.db.getProject(projectId),
    enabled: projectId !== '',
  });
  const project = projectQuery.data ?? null;

  const [buffer, setBuffer] = useState<BriefData | null>(null);
  const [corrupt, setCorrupt] = useState(false);
  const bufferRef = useRef<BriefData | null>(null);
  const seededKey = useRef<string | null>(null);
  const expected = useRef<string | undefined>(undefined);

  const seed = useCallback((row: BriefRow) => {
    seededKey.current = `${row.id}:${row.status}`;
    expected.current = row.updated_at;
    const parsed = safeParseBriefData(row.data);
    setCorrupt(!parsed.ok);
    bufferRef.current = parsed.ok ? parsed.data : null;
    setBuffer(bufferRef.current);
  }, []);

  useEffect(() => {
    if (brief && seededKey.current !== `${brief.id}:${brief.status}`) seed(brief);
  }, [brief, seed]);

  const [save, setSave] = useState<SaveState>(IDLE_SAVE_STATE);
  const [conflictOpen, setConflictOpen] = useState(false);
  const lastConflict = useRef(false);

  const controller = useMemo(
    () =>
      createAutosave<BriefData>({
        delay: AUTOSAVE_MS,
        save: async (payload) => {
          const row = await saveDraft(client, briefId, payload, { expectedUpdatedAt: expected.current });
          expected.current = row.updated_at;
          qc.setQueryData(dataKeys.briefs.detail(briefId), row);
          void invalidateBriefs(qc, row.project_id);
          return row.updated_at;
        },
        onState: (state) => {
          setSave(state);
          const conflict = state.status === 'error' && state.conflict;
          if (conflict && !lastConflict.current) setConflictOpen(true);
          lastConflict.current = conflict;
        },
        describe: describeSaveFailure,
      }),
    [client, briefId, qc],
  );
  // Leaving the screen writes what is pending; the request outlives the screen.
  useEffect(
    () => () => {
      controller.flush();
      controller.dispose();
    },
    [controller],
  );

  const edit = editability(brief?.status ?? null, role);
  const readOnly = !brief || corrupt || !edit.editable;

  const [section, setSection] = useState<SectionId>(1);
  const [animate, setAnimate] = useState(false);
  const paneRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    setAnimate(false);
    const timer = setTimeout(() => setAnimate(true), 60);
    return () => clearTimeout(timer);
  }, [section]);
  // Each move counts, so that one to the section already open lands at its top too.
  const [moves, setMoves] = useState(0);
  const goto = useCallback(
    (next: SectionId) => {
      controller.flush();
      setAnimate(false);
      setSection(next);
      setMoves((n) => n + 1);
    },
    [controller],
  );
  // Once the section is drawn, its heading stands at the top of the window,
  // a rail's offset below the edge, as the sticky rail does.
  useLayoutEffect(() => {
    if (moves > 0 && paneRef.current) bringTopIntoView(paneRef.current, RAIL_OFFSET_PX);
  }, [moves]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!event.altKey || event.metaKey || event.ctrlKey) return;
      if (event.key !== 'ArrowRight' && event.key !== 'ArrowLeft') return;
      if (document.activeElement instanceof HTMLTextAreaElement) return;
      const next = neighbourSection(section, event.key === 'ArrowRight' ? 1 : -1);
      if (next === null) return;
      event.preventDefault();
      goto(next);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [section, goto]);

  const [problems, setProblems] = useState<Record<string, string>>({});

  const update = useCallback(
    (next: BriefData) => {
      bufferRef.current = next;
      setBuffer(next);
      controller.change(next);
    },
    [controller],
  );

  const onAnswer = (fieldId: string, value: BriefValue | undefined) => {
    const current = bufferRef.current;
    if (!current) return;
    const values = { ...current.values };
    if (value === undefined) delete values[fieldId];
    else values[fieldId] = value;
    update({ ...current, values });
    // The keystroke that fixes the shape clears its sentence; a new one waits for the blur.
    if (problems[fieldId] !== undefined && typeof value === 'string') {
      if (problemOnBlur(findField(fieldId)?.kind.kind ?? 'text', value) === null) {
        setProblems((old) => {
          const next = { ...old };
          delete next[fieldId];
          return next;
        });
      }
    }
  };

  const onFlag = (flag: BriefFlagName, on: boolean) => {
    const current = bufferRef.current;
    if (!current) return;
    update({ ...current, flags: { ...current.flags, [flag]: on } });
  };

  const onShapeBlur = (field: BriefField, value: string, valid: boolean) => {
    if (readOnly) return;
    const problem = problemOnBlur(field.kind.kind, value, valid);
    setProblems((old) => {
      const next = { ...old };
      if (problem === null) delete next[field.id];
      else next[field.id] = problem;
      return next;
    });
  };

  const onAssetStatus = (fieldId: string, entry: AssetEntry | undefined) => {
    const current = bufferRef.current;
    if (!current) return;
    const assets = { ...current.assets };
    if (entry === undefined) delete assets[fieldId];
    else assets[fieldId] = entry;
    update({ ...current, assets });
    const declaration = entry && assetDeclared(entry) ? toDeclaration(entry) : null;
    if (declaration) {
      recordAsset(client, briefId, fieldId, declaration).catch((err: unknown) => {
        toast({ title: 'The asset row was not recorded', description: err instanceof Error ? err.message : String(err), tone: 'danger' });
      });
    }
  };

  const loadTheirs = async () => {
    setConflictOpen(false);
    controller.discard();
    lastConflict.current = false;
    const fresh = await qc.fetchQuery({ queryKey: dataKeys.briefs.detail(briefId), queryFn: () => getBrief(client, briefId), staleTime: 0 });
    if (fresh) seed(fresh);
  };

  // Drafting with Claude: a draft, and a role that authors briefs. Each opening
  // mounts a fresh drawer, which starts exactly one session.
  const canInterview = brief?.status === 'draft' && can(role, 'brief.author');
  const wide = useWideLayout();
  const availability = useInterviewAvailability(canInterview);
  const [interview, setInterview] = useState({ key: 0, open: false });
  const startInterview = () => {
    controller.flush();
    setInterview((old) => ({ key: old.key + 1, open: true }));
  };
  const onInterviewApplied = (merged: BriefData) => {
    // The drawer saved the merged payload and cached the row it got back.
    controller.discard();
    expected.current = qc.getQueryData<BriefRow>(dataKeys.briefs.detail(briefId))?.updated_at ?? expected.current;
    bufferRef.current = merged;
    setBuffer(merged);
  };

  const live = useMemo(() => (buffer ? runLint(buffer) : null), [buffer]);
  const progress = useMemo(() => (buffer ? briefProgress(buffer) : []), [buffer]);

  if (briefQuery.isPending) {
    return (
      <Centered>
        <Spinner size={14} /> Opening the brief…
      </Centered>
    );
  }
  if (briefQuery.isError || !brief) {
    return (
      <EmptyState
        icon={SearchX}
        title="No such brief"
        description="This brief is not in the workspace — it may have been superseded by a later version."
        action={<Button onClick={() => router.history.back()}>Go back</Button>}
      />
    );
  }
  if (corrupt) {
    return (
      <EmptyState
        icon={FileWarning}
        title="This brief cannot be opened"
        description="This brief’s stored payload does not match the schema, so it is not safe to edit. Nothing has been changed."
        action={<Button onClick={() => router.history.back()}>Go back</Button>}
      />
    );
  }
  if (!buffer || !live) {
    return (
      <Centered>
        <Spinner size={14} /> Reading the payload…
      </Centered>
    );
  }

  const stored = storedLintResult(brief);
  const renderAsset = (field: BriefField) => (
    <AssetManifestRow
      field={field}
      entry={buffer.assets[field.id]}
      readOnly={readOnly}
      onStatus={(entry) => onAssetStatus(field.id, entry)}
    />
  );
  // Both layouts are mounted and one is hidden; the interviews list goes under the visible one only.
  const panel = (layout: 'column' | 'band') => (
    <div className="flex flex-col gap-6">
      <BriefPanel
        live={live}
        layout={layout}
        brief={brief}
        project={project}
        projectRead={projectQuery.status}
        onRetryProject={() => void projectQuery.refetch()}
        goto={goto}
      />
      {(layout === 'column') === wide && <InterviewsPanel briefId={brief.id} />}
    </div>
  );

  return (
    <div className="flex flex-col gap-6">
      <BriefHeader
        brief={brief}
        project={project}
        readOnly={readOnly}
        save={save}
        onRetry={() => controller.retry()}
        live={{ verdict: live.verdict, count: live.findings.length }}
        stored={{ verdict: stored.verdict, count: stored.findings.length }}
        interviewSlot={
          <DraftWithClaudeButton
            visible={canInterview}
            blockedBecause={availability.blockedBecause}
            busy={availability.checking}
            onStart={startInterview}
          />
        }
      />
      {canInterview && interview.key > 0 && (
        <InterviewDrawer
          key={interview.key}
          open={interview.open}
          onClose={() => setInterview((old) => ({ ...old, open: false }))}
          brief={brief}
          project={project}
          data={buffer}
          onApplied={onInterviewApplied}
          expectedUpdatedAt={expected.current ?? brief.updated_at}
        />
      )}
      <ReadOnlyBanner status={brief.status} authored={can(role, 'brief.author')} />
      <div className="grid grid-cols-1 gap-6 md:grid-cols-[14rem_minmax(0,1fr)] min-[80rem]:grid-cols-[14rem_minmax(0,1fr)_22rem]">
        <aside className="md:sticky md:top-4 md:self-start">
          <SectionRail progress={progress} current={section} onSelect={goto} />
        </aside>
        <div ref={paneRef} className="flex min-w-0 flex-col gap-6">
          <SectionPane
            section={section}
            data={buffer}
            readOnly={readOnly}
            animate={animate}
            problems={problems}
            onAnswer={onAnswer}
            onFlag={onFlag}
            onFlush={() => controller.flush()}
            onShapeBlur={onShapeBlur}
            onGoto={goto}
            renderAsset={renderAsset}
          />
          <div className="min-[80rem]:hidden">{panel('band')}</div>
        </div>
        <aside className="hidden min-[80rem]:sticky min-[80rem]:top-4 min-[80rem]:block min-[80rem]:self-start">{panel('column')}</aside>
      </div>
      <Dialog
        open={conflictOpen}
        onClose={() => setConflictOpen(false)}
        dismissible={false}
        title="Someone else saved this brief"
        description="Your last change was not applied, so nothing of theirs has been overwritten."
        footer={
          <>
            <Button variant="secondary" onClick={() => setConflictOpen(false)}>
              Keep typing
            </Button>
            <Button variant="primary" onClick={() => void loadTheirs()}>
              Load their version
            </Button>
          </>
        }
      >
        <p className="text-fg-muted">
          “Load their version” replaces what is on screen with what is stored, and your unsaved edits are lost. “Keep typing” keeps your edits on
          screen without saving them; the header keeps saying so until theirs is loaded.
        </p>
      </Dialog>
    </div>
  );
}
