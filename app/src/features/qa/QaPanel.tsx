// The project screen's QA review section: binds the project to a working
// copy, runs the preflight, drives one headless run through the machine and
// hands a fresh report to the evidence import. It writes nothing itself.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Check, CircleAlert, FolderOpen } from 'lucide-react';
import { Panel } from '@/components/layout/Panel';
import { Badge } from '@/components/ui/Badge';
import { Button } from '@/components/ui/Button';
import { StatusDot } from '@/components/ui/StatusDot';
import { useToast } from '@/components/ui/Toast';
import type { Tone } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { houseDate } from '@/lib/format';
import type { QaEffect, QaMachineEvent, QaMachineState } from '@/lib/qa/machine';
import type { QaPreflightKey, QaPreflightRow, QaProcLine } from '@/lib/qa/wire';
import { QA_ABORT_MS } from '@/lib/qa/wire';
import { can } from '@/lib/roles';
import { isDesktopShell } from '@/lib/shell';
import type { AppRoleName, ProjectRow, QaVerdict } from '@/lib/supabase';
import { useEvidenceLanes } from '@/features/evidence/useEvidence';
import { listenQaLines, qaAbort, qaPreflight, qaReadReportOptional, qaStart, qaStatus, QaBridgeError, type QaUnlisten } from './bridge';
import { liveRuns, type LiveRun } from './liveRuns';
import { getBoundPath, pickProjectFolder, setBoundPath } from './path';
import { QaReportImport } from './QaReportImport';
import { initialQaState, reportStatEvent, statusEvent, stepQa } from './reduce';
import { newRunId } from './runId';
import { counted } from '@/lib/format';

export const TICK_MS = 1_000;
export const STATUS_POLL_MS = 2_000;
export const MAX_LINES = 600;

export const PREFLIGHT_LABELS: Readonly<Record<QaPreflightKey, string>> = {
  path: 'Project folder',
  git: 'Git repository',
  claude: 'Claude Code CLI',
  internal_test: 'INTERNAL-TEST.md',
  report_location: 'Report location',
};

const READ_ONLY_VERDICT_TONE: Readonly<Record<QaVerdict, Tone>> = {
  PASS: 'ok',
  BLOCKED: 'danger',
  BOUNCED: 'warn',
  ABORTED: 'neutral',
};

const PLAN_LINE =
  'Runs on your Claude Code plan — the headless session is yours, spawned in the folder you bound. The app only watches it.';

const STALL_BANNER =
  'No output for ten minutes. The run is still alive — a headless Claude waiting on a permission it can never be granted looks exactly like this. Abort it, grant what it needs in a terminal, and start again.';

/** Minutes and seconds, each at least two digits; minutes grow past 99. */
export function formatElapsed(ms: number): string {
  const total = Math.max(0, Math.floor(ms / 1000));
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${pad(Math.floor(total / 60))}:${pad(total % 60)}`;
}

const isTerminal = (s: QaMachineState) => s.kind === 'imported' || s.kind === 'failed' || s.kind === 'aborted';

export interface QaPanelProps {
  project: ProjectRow;
  role: AppRoleName | null;
}

export function QaPanel({ project, role }: QaPanelProps) {
  let body;
  if (!isDesktopShell()) body = <BrowserNote />;
  else if (!can(role, 'qa.run')) body = <ReadOnlyStatus projectId={project.id} />;
  else body = <QaRunner key={project.id} project={project} />;
  return (
    <Panel id="project-qa" title="QA review" meta="Stage 5 · tr-qa">
      {body}
    </Panel>
  );
}

function BrowserNote() {
  return (
    <div className="flex flex-col gap-2">
      <p>
        The QA review runner needs the desktop app and a project folder bound to it. This is a browser session, which cannot
        spawn a headless Claude at all.
      </p>
      <p className="text-fg-muted">
        Start the desktop app (make run in a checkout), open this project there and bind it to its working copy.
      </p>
    </div>
  );
}

function ReadOnlyStatus({ projectId }: { projectId: string }) {
  const lanes = useEvidenceLanes(projectId);
  const newest = lanes.data?.qaReports[0] ?? null;
  return (
    <div className="flex flex-col gap-2">
      {lanes.isPending ? (
        <p className="text-fg-muted">Reading the archive…</p>
      ) : newest ? (
        <p className="flex flex-wrap items-center gap-2">
          <Badge tone={READ_ONLY_VERDICT_TONE[newest.verdict]}>{newest.verdict}</Badge>
          <span>run {newest.run_number}</span>
          {newest.run_date && <span className="text-fg-muted">{houseDate(newest.run_date)}</span>}
          <span>{counted(newest.blockers_open, 'open blocker', 'open blockers')}</span>
        </p>
      ) : (
        <p>
          No QA run has been archived on this project yet. QA, a developer or the owner runs it and imports the report; you
          will see its verdict here.
        </p>
      )}
      <p className="text-fg-muted">You can read the run's outcome but not start it — the run is build work.</p>
    </div>
  );
}

function QaRunner({ project }: { project: ProjectRow }) {
  const { toast } = useToast();
  useEvidenceLanes(project.id);
  const [bound, setBound] = useState<string | null | undefined>(undefined);
  const [machine, setMachine] = useState<QaMachineState>(initialQaState);
  const [rows, setRows] = useState<QaPreflightRow[]>([]);
  const [checking, setChecking] = useState(false);
  const [picking, setPicking] = useState(false);
  const [lines, setLines] = useState<QaProcLine[]>([]);
  const [elapsedMs, setElapsedMs] = useState(0);

  // The machine lives in a ref updated before each render, so effects are served outside rendering and in order.
  const state = useRef<QaMachineState>(initialQaState);
  const boundRef = useRef<string | null>(null);
  const runId = useRef<string | null>(null);
  const report = useRef<string | null>(null);
  const unlisten = useRef<QaUnlisten | null>(null);
  const timers = useRef<ReturnType<typeof setInterval>[]>([]);
  const alive = useRef(true);

  const stopClocks = useCallback(() => {
    for (const t of timers.current) clearInterval(t);
    timers.current = [];
  }, []);
  const stopWatching = useCallback(() => {
    stopClocks();
    unlisten.current?.();
    unlisten.current = null;
  }, [stopClocks]);

  const feed = useCallback(
    (event: QaMachineEvent) => {
      if (!alive.current) return;
      const next = stepQa(state.current, event);
      if (next.state === state.current) return;
      state.current = next.state;
      setMachine(next.state);
      if (isTerminal(next.state)) {
        stopWatching();
        liveRuns.delete(project.id);
      }
      for (const effect of next.effects) serve(effect);
    },
    // serve reads refs only
    [project.id, stopWatching],
  );

  function serve(effect: QaEffect) {
    const id = runId.current;
    if (effect === 'requestAbort') {
      if (id) qaAbort(id).catch(() => {});
      return;
    }
    const path = boundRef.current;
    const read = path ? qaReadReportOptional(path) : Promise.resolve(null);
    read
      .then((r) => {
        report.current = r?.contents ?? null;
        feed(reportStatEvent(r ? r.mtimeMs : null, Date.now()));
      })
      .catch(() => feed(reportStatEvent(null, Date.now())));
  }

  const onLine = useCallback(
    (line: QaProcLine) => {
      setLines((kept) => (kept.length >= MAX_LINES ? [...kept.slice(kept.length - MAX_LINES + 1), line] : [...kept, line]));
      feed({ type: 'line', at: Date.now() });
    },
    [feed],
  );

  const startClocks = useCallback(
    (id: string, startedAtMs: number) => {
      stopClocks();
      setElapsedMs(Date.now() - startedAtMs);
      timers.current = [
        setInterval(() => {
          const now = Date.now();
          setElapsedMs(now - startedAtMs);
          feed({ type: 'tick', at: now });
        }, TICK_MS),
        setInterval(() => {
          qaStatus(id)
            .then((status) => {
              const event = statusEvent(status.state, Date.now());
              if (event && runId.current === id) {
                stopClocks();
                feed(event);
              }
            })
            .catch(() => {});
        }, STATUS_POLL_MS),
      ];
    },
    [feed, stopClocks],
  );

  const preflight = useCallback(
    (path: string, onError: (e: unknown) => void) => {
      setChecking(true);
      qaPreflight(path)
        .then((answer) => alive.current && setRows(answer))
        .catch(onError)
        .finally(() => alive.current && setChecking(false));
    },
    [],
  );

  // A run this session started and the panel has since let go of: watch it again.
  const resume = useCallback(
    async (live: LiveRun) => {
      let status;
      try {
        status = await qaStatus(live.runId);
      } catch {
        liveRuns.delete(project.id);
        return;
      }
      if (!alive.current) return;
      runId.current = live.runId;
      feed({ type: 'beginPreflight' });
      feed({ type: 'start', at: live.startedAtMs });
      const { state: wire } = status;
      if (wire.kind === 'running') {
        try {
          unlisten.current = await listenQaLines(live.runId, onLine);
        } catch {
          // The poll still sees the run end; only the log stays empty.
        }
        if (alive.current) startClocks(live.runId, live.startedAtMs);
        return;
      }
      setElapsedMs(status.elapsedSeconds * 1000);
      if (wire.kind === 'aborted') {
        feed(wire.reason === 'timeout' ? { type: 'tick', at: live.startedAtMs + QA_ABORT_MS } : { type: 'abort', at: Date.now() });
      } else {
        const event = statusEvent(wire, Date.now());
        if (event) feed(event);
      }
    },
    [feed, onLine, project.id, startClocks],
  );

  useEffect(() => {
    alive.current = true;
    getBoundPath(project.id)
      .catch(() => null)
      .then(async (path) => {
        boundRef.current = path;
        const live = liveRuns.get(project.id);
        if (live && path) await resume(live);
        if (alive.current) setBound(path);
      });
    return () => {
      alive.current = false;
      stopWatching();
    };
  }, [project.id, resume, stopWatching]);

  // Each time the binding is read or changed while nothing runs, the checks are asked afresh.
  useEffect(() => {
    if (typeof bound !== 'string' || state.current.kind !== 'idle') return;
    setRows([]);
    preflight(bound, (e) =>
      toast({ title: 'Preflight failed', description: e instanceof Error ? e.message : String(e), tone: 'danger' }),
    );
  }, [bound, preflight, toast]);

  const choose = async () => {
    setPicking(true);
    const picked = await pickProjectFolder();
    if (picked.ok) {
      try {
        await setBoundPath(project.id, picked.path);
        boundRef.current = picked.path;
        if (alive.current) setBound(picked.path);
      } catch (e) {
        toast({ title: 'Could not bind the folder', description: e instanceof Error ? e.message : String(e), tone: 'danger' });
      }
    } else if (!picked.cancelled) {
      toast({ title: 'Could not bind the folder', description: picked.error, tone: 'danger' });
    }
    if (alive.current) setPicking(false);
  };

  const run = async () => {
    const path = boundRef.current;
    if (!path) return;
    feed({ type: 'beginPreflight' });
    let answer: QaPreflightRow[];
    try {
      answer = await qaPreflight(path);
    } catch (e) {
      feed({ type: 'preflightFail', detail: e instanceof QaBridgeError ? e.message : 'Preflight could not run.' });
      return;
    }
    if (!alive.current) return;
    setRows(answer);
    const refused = answer.find((r) => !r.ok);
    if (refused) {
      feed({ type: 'preflightFail', detail: refused.detail });
      return;
    }
    const id = newRunId();
    runId.current = id;
    report.current = null;
    setLines([]);
    setElapsedMs(0);
    try {
      unlisten.current = await listenQaLines(id, onLine);
      const receipt = await qaStart(path, id);
      if (!alive.current) return;
      liveRuns.set(project.id, { runId: id, startedAtMs: receipt.startedAtMs });
      feed({ type: 'start', at: receipt.startedAtMs });
      startClocks(id, receipt.startedAtMs);
    } catch (e) {
      stopWatching();
      feed({ type: 'preflightFail', detail: e instanceof QaBridgeError ? e.message : 'The run could not start.' });
    }
  };

  const abort = () => {
    stopClocks();
    const id = runId.current;
    if (id) qaAbort(id).catch(() => {});
    feed({ type: 'abort', at: Date.now() });
  };

  const backToPreflight = () => {
    stopWatching();
    runId.current = null;
    report.current = null;
    setLines([]);
    setElapsedMs(0);
    state.current = initialQaState;
    setMachine(initialQaState);
    const path = boundRef.current;
    if (path) preflight(path, () => {});
  };

  if (bound === undefined) return <p className="text-fg-muted">Reading this project’s binding…</p>;
  if (bound === null) {
    return (
      <div className="flex flex-col items-start gap-3">
        <p>
          Bind this project to the working copy you want QA'd. The folder you choose is where the headless run reads and
          writes its QA-REPORT.md.
        </p>
        <Button iconStart={FolderOpen} onClick={() => void choose()} disabled={picking}>
          Choose the project folder…
        </Button>
      </div>
    );
  }

  switch (machine.kind) {
    case 'idle':
    case 'preflight': {
      const busy = machine.kind === 'preflight' || checking || picking;
      const ready = rows.length > 0 && rows.every((r) => r.ok);
      return (
        <div className="flex flex-col gap-4">
          <div className="flex flex-wrap items-center gap-3">
            <span className="min-w-0 break-all font-mono text-sm">{bound}</span>
            <Button variant="secondary" size="sm" onClick={() => void choose()} disabled={busy}>
              Change folder…
            </Button>
          </div>
          <ul className="flex flex-col gap-2" aria-label="Preflight">
            {rows.map((r) => (
              <li key={r.key} className="flex items-start gap-2">
                {r.ok ? (
                  <Check size={14} className="mt-1 shrink-0 text-ok-text" aria-label="ready" />
                ) : (
                  <CircleAlert size={14} className="mt-1 shrink-0 text-danger-text" aria-label="needs attention" />
                )}
                <span className="flex flex-col">
                  <span className="font-medium">{PREFLIGHT_LABELS[r.key] ?? r.key}</span>
                  <span className={cn('break-words', r.ok ? 'text-fg-muted' : 'text-danger-text')}>{r.detail}</span>
                </span>
              </li>
            ))}
          </ul>
          <div className="flex flex-wrap items-center gap-3">
            <Button onClick={() => void run()} disabled={!ready || busy}>
              Run QA review
            </Button>
            <span className="text-fg-muted">
              {ready ? 'Every check is green — this spawns the headless run.' : 'RUN unlocks when every check above is green.'}
            </span>
          </div>
          <p className="text-sm text-fg-muted">{PLAN_LINE}</p>
        </div>
      );
    }
    case 'running':
    case 'stalled':
    case 'settling': {
      const mark =
        machine.kind === 'running'
          ? { tone: 'ok' as const, word: 'running' }
          : machine.kind === 'stalled'
            ? { tone: 'warn' as const, word: 'quiet' }
            : { tone: 'neutral' as const, word: 'reading the report' };
      return (
        <div className="flex flex-col gap-3">
          <div className="flex flex-wrap items-center gap-3">
            <StatusDot tone={mark.tone} label={mark.word} showLabel pulse={machine.kind === 'running'} />
            <span className="font-mono tabular-nums" aria-label="Elapsed">
              {formatElapsed(elapsedMs)}
            </span>
            <Button variant="danger" size="sm" onClick={abort} disabled={machine.kind === 'settling'}>
              Abort run
            </Button>
          </div>
          {machine.kind === 'stalled' && (
            <p role="alert" className="rounded-md border border-warn-text/30 bg-warn-surface px-3 py-2 text-warn-text">
              {STALL_BANNER}
            </p>
          )}
          <div
            role="log"
            aria-label="Run output"
            className="max-h-80 overflow-y-auto rounded-md border border-line bg-bg-sunken p-2 font-mono text-xs"
          >
            {lines.length === 0 ? (
              <p className="text-fg-muted">Waiting for the first line…</p>
            ) : (
              lines.map((l, i) => (
                <div key={`${l.seq}-${i}`} className={cn('whitespace-pre-wrap break-all', l.stream === 'stderr' && 'text-warn-text')}>
                  {l.text}
                </div>
              ))
            )}
          </div>
          <p className="text-sm text-fg-muted">{PLAN_LINE}</p>
        </div>
      );
    }
    case 'report_ready':
    case 'confirming':
      return (
        <QaReportImport
          project={project}
          text={report.current ?? ''}
          onConfirm={() => feed({ type: 'confirm', at: Date.now() })}
          onImported={() => feed({ type: 'importDone', at: Date.now() })}
          onFailed={(detail) => feed({ type: 'importFail', at: Date.now(), detail })}
        />
      );
    default:
      return <ResultBox state={machine} onBack={backToPreflight} />;
  }
}

function resultText(state: QaMachineState): { title: string; body: string; tone: Tone } {
  if (state.kind === 'imported')
    return {
      title: 'Report imported',
      body: 'The run finished and its QA-REPORT.md is now in the evidence archive, alongside the verbatim file. The gate reads it from there.',
      tone: 'ok',
    };
  if (state.kind === 'aborted' && state.reason === 'timeout')
    return {
      title: 'Aborted — ninety-minute cap',
      body: 'The run passed the ninety-minute ceiling and was stopped. Any QA-REPORT.md it left is partial and is not offered for import — a half-written report can be missing every blocker it found.',
      tone: 'warn',
    };
  if (state.kind === 'aborted')
    return {
      title: 'Aborted',
      body: 'You stopped the run. Any QA-REPORT.md it left behind is partial and is not offered for import — an aborted run is not a result.',
      tone: 'warn',
    };
  return { title: 'The run did not produce a report', body: state.kind === 'failed' ? state.detail : '', tone: 'danger' };
}

function ResultBox({ state, onBack }: { state: QaMachineState; onBack: () => void }) {
  const { title, body, tone } = resultText(state);
  return (
    <div className="flex flex-col items-start gap-3">
      <div className="flex flex-col gap-1" role="status">
        <p className={cn('font-medium', tone === 'danger' && 'text-danger-text', tone === 'ok' && 'text-ok-text')}>{title}</p>
        <p className="text-fg-muted">{body}</p>
      </div>
      <Button variant="secondary" onClick={onBack}>
        Back to preflight
      </Button>
    </div>
  );
}
