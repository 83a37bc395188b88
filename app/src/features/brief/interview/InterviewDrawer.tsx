// The "Draft with Claude" drawer: it starts one session, streams the
// conversation, offers the proposed draft for review and records the
// interview when it ends. The session model decides; this file only feeds it
// events and carries out the effects it asks for.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { Panel } from '@/components/layout';
import { Badge, Button, Drawer, FieldRow, Spinner, TextArea, useToast } from '@/components/ui';
import { useSession } from '@/features/auth/session';
import { getSection, type BriefData } from '@/lib/brief';
import { cn } from '@/lib/cn';
import { dataKeys, invalidateBriefs, recordInterview, saveDraft } from '@/lib/data';
import { initialInterviewState, isLive, step, type InterviewEffect, type InterviewMachineEvent, type InterviewMachineState } from '@/lib/interview/machine';
import { buildInterviewPrompt } from '@/lib/interview/prompt';
import {
  EMPTY_TRANSCRIPT,
  appendCmTurn,
  mergeProposal,
  parseInterviewLine,
  proposedBySection,
  readProposal,
  reduceTranscript,
  sessionToolsRefusal,
  type ProposalResult,
  type TranscriptState,
} from '@/lib/interview/stream';
import type { InterviewProcLine } from '@/lib/interview/wire';
import { isDesktopShell } from '@/lib/shell';
import type { BriefRow, ProjectRow } from '@/lib/supabase';
import { passedClaudeRow, unavailableSentence } from './availability';
import { interviewAbort, interviewPreflight, interviewSend, interviewStart, interviewStatus, listenInterviewLines, newInterviewRunId } from './bridge';
import { interviewsKey } from './InterviewsPanel';
import { TurnList } from './TurnList';
import { counted } from '@/lib/format';

export const STATUS_POLL_MS = 4_000;
export const TICK_MS = 1_000;

export interface InterviewDrawerProps {
  readonly open: boolean;
  readonly onClose: () => void;
  readonly brief: BriefRow;
  readonly project: ProjectRow | null;
  /** The editor's current payload. */
  readonly data: BriefData;
  readonly onApplied: (merged: BriefData) => void;
  /** The `updated_at` the editor last saw. */
  readonly expectedUpdatedAt: string;
}

type ReadableProposal = Extract<ProposalResult, { ok: true }>;

const messageOf = (err: unknown): string | null => (err instanceof Error && err.message !== '' ? err.message : null);

/** The session is still there to talk to or to stop. */
function sessionOpen(state: InterviewMachineState): boolean {
  return isLive(state) || state.kind === 'proposed';
}

export function InterviewDrawer({ open, onClose, brief, project, data, onApplied, expectedUpdatedAt }: InterviewDrawerProps) {
  const { client, session } = useSession();
  const qc = useQueryClient();
  const { toast } = useToast();

  const [machine, setMachine] = useState<InterviewMachineState>(initialInterviewState);
  const machineRef = useRef(machine);
  const [transcript, setTranscript] = useState<TranscriptState>(EMPTY_TRANSCRIPT);
  const transcriptRef = useRef(transcript);
  const [proposal, setProposal] = useState<ProposalResult>({ found: false });
  const proposalRef = useRef(proposal);
  const [draft, setDraft] = useState('');
  const [busy, setBusy] = useState(false);

  const started = useRef(false);
  const recorded = useRef(false);
  const runId = useRef<string | null>(null);
  const startedAt = useRef<string | null>(null);
  const claudeVersion = useRef<string | null>(null);
  const unlisten = useRef<(() => void) | null>(null);
  // False once the drawer is closed or gone: a start still in flight then stands down.
  const alive = useRef(true);

  const setTranscriptNow = (next: TranscriptState) => {
    transcriptRef.current = next;
    setTranscript(next);
  };

  const requestAbort = useCallback(() => {
    if (runId.current) interviewAbort(runId.current).catch(() => {});
  }, []);

  const record = useCallback(
    (outcome: Extract<InterviewEffect, { type: 'record' }>['outcome']) => {
      const turns = transcriptRef.current.turns;
      if (recorded.current || turns.length === 0) return;
      recorded.current = true;
      const held = proposalRef.current;
      const readable = held.found && held.ok ? held : null;
      recordInterview(client, {
        briefId: brief.id,
        projectId: brief.project_id,
        startedAt: startedAt.current ?? new Date().toISOString(),
        outcome,
        claudeVersion: claudeVersion.current,
        transcript: turns,
        ...(readable ? { proposedData: readable.data, lintVerdict: readable.lint.verdict, lintFindings: readable.lint.findings } : {}),
      })
        .then(() => qc.invalidateQueries({ queryKey: interviewsKey(brief.id) }))
        .catch((err: unknown) => {
          toast({ title: 'The interview was not recorded', description: messageOf(err) ?? 'The write did not go through.', tone: 'danger' });
        });
    },
    [client, brief.id, brief.project_id, qc, toast],
  );

  const feed = useCallback(
    (event: InterviewMachineEvent) => {
      const result = step(machineRef.current, event);
      machineRef.current = result.state;
      setMachine(result.state);
      for (const effect of result.effects) {
        if (effect.type === 'requestAbort') requestAbort();
        else record(effect.outcome);
      }
    },
    [requestAbort, record],
  );

  const onLine = useCallback(
    (line: InterviewProcLine) => {
      const now = Date.now();
      const event = parseInterviewLine(line);
      setTranscriptNow(reduceTranscript(transcriptRef.current, event, new Date(now).toISOString()));
      feed({ type: 'line', at: now });
      // A session that can act on the machine is not what the footer promises.
      const refusal = sessionToolsRefusal(event);
      if (refusal) {
        feed({ type: 'engineFail', at: now, detail: refusal });
        return;
      }
      if (event.kind === 'turnEnd') {
        feed({ type: 'answered', at: now });
        if (!event.ok) {
          feed({ type: 'engineFail', at: now, detail: event.errorText ?? 'The session reported a failure.' });
          return;
        }
      }
      if (event.kind === 'say' || event.kind === 'turnEnd') {
        const said = transcriptRef.current.turns
          .filter((turn) => turn.role === 'claude')
          .map((turn) => turn.text)
          .join('\n\n');
        const read = readProposal(said);
        if (!read.found) return;
        proposalRef.current = read;
        setProposal(read);
        if (read.ok) feed({ type: 'proposal', at: now, verdict: read.lint.verdict });
        else feed({ type: 'proposalUnreadable', at: now, detail: read.detail });
      }
    },
    [feed],
  );

  // Starting: at most once per mounted drawer, the guard set before anything else.
  useEffect(() => {
    if (!open || started.current || machineRef.current.kind !== 'idle') return;
    started.current = true;
    feed({ type: 'beginPreflight' });
    if (!isDesktopShell()) {
      feed({ type: 'preflightFail', detail: unavailableSentence('no-desktop') });
      return;
    }
    void (async () => {
      const rows = await interviewPreflight().catch(() => null);
      if (!alive.current || machineRef.current.kind !== 'preflight') return;
      const row = passedClaudeRow(rows);
      if (!row) {
        feed({ type: 'preflightFail', detail: unavailableSentence('no-claude') });
        return;
      }
      claudeVersion.current = row.detail;
      const id = newInterviewRunId();
      runId.current = id;
      const kickoff = buildInterviewPrompt({
        cmName: session?.profile.display_name || 'the Client Manager',
        cmRole: session?.profile.role ?? 'cm',
        clientName: project?.client_name ?? null,
        projectName: project?.name ?? null,
        today: new Date().toISOString().slice(0, 10),
      });
      try {
        const release = await listenInterviewLines(id, onLine);
        if (!alive.current) {
          release();
          return;
        }
        unlisten.current = release;
        const receipt = await interviewStart(brief.id, id, kickoff);
        if (!alive.current || machineRef.current.kind !== 'preflight') {
          // Stopped or closed while the session was being started.
          requestAbort();
          return;
        }
        startedAt.current = new Date(receipt.startedAtMs).toISOString();
        feed({ type: 'start', at: Date.now() });
      } catch (err) {
        feed({ type: 'preflightFail', detail: messageOf(err) ?? 'The interview could not be started.' });
      }
    })();
  }, [open, feed, onLine, requestAbort, brief.id, project, session]);

  const feedRef = useRef(feed);
  feedRef.current = feed;
  useEffect(() => {
    // Mounted again (React's development double mount): a start in flight goes on.
    alive.current = true;
    return () => {
      alive.current = false;
      unlisten.current?.();
      unlisten.current = null;
      // Leaving the screen must not leave a session talking to nobody.
      if (sessionOpen(machineRef.current)) {
        if (runId.current) interviewAbort(runId.current).catch(() => {});
        feedRef.current({ type: 'stop', at: Date.now() });
      }
    };
  }, []);

  // The clocks run only while the session is running or stalled.
  const live = isLive(machine);
  useEffect(() => {
    if (!live) return;
    const tick = setInterval(() => feed({ type: 'tick', at: Date.now() }), TICK_MS);
    const poll = setInterval(() => {
      const id = runId.current;
      if (!id) return;
      interviewStatus(id)
        .then((status) => {
          if (status.state.kind === 'exited') feed({ type: 'exit', at: Date.now(), code: status.state.code });
          else if (status.state.kind === 'failed') feed({ type: 'engineFail', at: Date.now(), detail: status.state.message });
        })
        .catch(() => {});
    }, STATUS_POLL_MS);
    return () => {
      clearInterval(tick);
      clearInterval(poll);
    };
  }, [live, feed]);

  const send = (text: string) => {
    const id = runId.current;
    if (!id || text === '') return;
    const now = Date.now();
    setTranscriptNow(appendCmTurn(transcriptRef.current, text, new Date(now).toISOString()));
    feed({ type: 'ask', at: now });
    setDraft('');
    interviewSend(id, text).catch((err: unknown) => {
      feed({ type: 'engineFail', at: Date.now(), detail: messageOf(err) ?? 'That message was not delivered.' });
    });
  };

  const onComposerKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== 'Enter' || event.shiftKey) return;
    event.preventDefault();
    send(draft.trim());
  };

  const stop = () => {
    requestAbort();
    feed({ type: 'stop', at: Date.now() });
  };

  const close = () => {
    alive.current = false;
    if (sessionOpen(machineRef.current)) stop();
    else if (machineRef.current.kind === 'preflight') feed({ type: 'stop', at: Date.now() });
    onClose();
  };

  const readable: ReadableProposal | null = proposal.found && proposal.ok ? proposal : null;
  const preview = useMemo(() => (readable ? mergeProposal(data, readable.data) : null), [readable, data]);

  const apply = async (overwrite: boolean) => {
    if (!readable || busy) return;
    setBusy(true);
    try {
      const merged = mergeProposal(data, readable.data, { overwrite });
      const row = await saveDraft(client, brief.id, merged.next, { expectedUpdatedAt });
      qc.setQueryData(dataKeys.briefs.detail(brief.id), row);
      void invalidateBriefs(qc, brief.project_id);
      onApplied(merged.next);
      feed({ type: 'use', at: Date.now() });
    } catch (err) {
      toast({ title: 'The draft was not saved', description: messageOf(err) ?? 'The save did not go through.', tone: 'danger' });
    } finally {
      setBusy(false);
    }
  };

  const open_ = sessionOpen(machine);
  const description = project?.name
    ? `The tr-brief interview for ${project.name}, on this machine.`
    : 'The tr-brief interview, on this machine.';

  return (
    <Drawer
      open={open}
      onClose={close}
      size="lg"
      title="Draft with Claude"
      description={description}
      backdropDismiss={!open_}
      footer={
        open_ ? (
          <div className="flex w-full items-center gap-3">
            <p className="flex-1 text-xs text-fg-muted">
              Runs on your own Claude Code plan, on this machine. The session has no tools: it cannot read a file, open a link or message anyone — it
              can only talk to you.
            </p>
            <Button variant="danger" onClick={stop}>
              Stop
            </Button>
          </div>
        ) : undefined
      }
    >
      <div className="flex flex-col gap-4">
        <ProgressStrip section={transcript.section} />
        <StatusLine state={machine} />
        {transcript.toolCount !== null && (
          <p className="text-xs text-fg-muted" data-testid="session-tools">
            {transcript.toolCount === 0
              ? 'Session tools: none'
              : `Session tools: ${transcript.toolCount} — this is not the sandbox this feature expects`}
          </p>
        )}
        <div className="max-h-[50vh] overflow-y-auto" data-testid="interview-turns">
          <TurnList turns={transcript.turns} />
        </div>
        {readable && preview ? (
          <Review proposal={readable} collisions={preview.collisions} busy={busy} onApply={(overwrite) => void apply(overwrite)} onDiscard={() => feed({ type: 'discard', at: Date.now() })} />
        ) : (
          open_ && (
            <Composer
              value={draft}
              waiting={machine.kind === 'stalled' || (isLive(machine) && machine.waiting)}
              onChange={setDraft}
              onKeyDown={onComposerKey}
              onSend={() => send(draft.trim())}
            />
          )
        )}
      </div>
    </Drawer>
  );
}

function ProgressStrip({ section }: { section: number | null }) {
  return (
    <div className="flex flex-col gap-1.5">
      <ol className="grid grid-cols-10 gap-1" aria-label="Interview progress">
        {Array.from({ length: 10 }, (_, index) => {
          const number = index + 1;
          const state = section === null ? 'plain' : number === section ? 'current' : number < section ? 'done' : 'plain';
          return (
            <li
              key={number}
              data-state={state}
              aria-current={state === 'current' ? 'step' : undefined}
              aria-label={`§${number}`}
              className={cn('h-1.5 rounded-pill', state === 'current' ? 'bg-accent' : state === 'done' ? 'bg-accent-surface' : 'bg-bg-sunken')}
            />
          );
        })}
      </ol>
      <p className="text-xs text-fg-muted" data-testid="interview-section">
        {section === null ? 'Starting…' : `§${section} · ${getSection(section).title}`}
      </p>
    </div>
  );
}

function statusText(state: InterviewMachineState): string | null {
  switch (state.kind) {
    case 'idle':
      return null;
    case 'preflight':
      return 'Checking Claude Code on this machine…';
    case 'running':
      return state.waiting ? 'Claude is answering…' : 'Your turn.';
    case 'stalled':
      return 'Claude has been quiet for a few minutes. The session is still running.';
    case 'proposed':
      return 'Claude has a draft for you.';
    case 'applied':
      return 'The draft was merged into the brief and saved.';
    case 'discarded':
      return 'The draft was discarded. The transcript is kept.';
    case 'stopped':
      return state.reason === 'timeout'
        ? 'The interview reached its one-hour limit and was stopped. What was said is kept.'
        : 'Interview stopped. What was said is kept.';
    case 'failed':
      return state.detail;
  }
}

function StatusLine({ state }: { state: InterviewMachineState }) {
  const text = statusText(state);
  if (text === null) return null;
  return (
    <p role="status" className={cn('flex items-center gap-2 text-sm', state.kind === 'failed' ? 'text-danger-text' : 'text-fg')}>
      {state.kind === 'preflight' && <Spinner size={12} />}
      {text}
    </p>
  );
}

interface ReviewProps {
  readonly proposal: ReadableProposal;
  readonly collisions: readonly { id: string; label: string }[];
  readonly busy: boolean;
  readonly onApply: (overwrite: boolean) => void;
  readonly onDiscard: () => void;
}

function Review({ proposal, collisions, busy, onApply, onDiscard }: ReviewProps) {
  const sections = proposedBySection(proposal.data);
  const fieldCount = sections.reduce((sum, section) => sum + section.ids.length, 0);
  const findings = proposal.lint.findings.length;
  return (
    <Panel title="Proposed draft" data-testid="interview-review">
      <div className="flex flex-col gap-3 text-sm">
        <div className="flex items-center gap-3">
          <Badge tone={proposal.lint.verdict === 'PASS' ? 'ok' : 'danger'} srPrefix="Lint verdict:">
            {proposal.lint.verdict === 'PASS' ? 'PASS' : `FAIL — ${counted(findings, 'item', 'items')}`}
          </Badge>
          <span>
            {counted(fieldCount, 'field', 'fields')} across {counted(sections.length, 'section', 'sections')}
          </span>
        </div>
        <p className="text-fg-muted">
          Nothing has been saved yet. Using this draft fills the fields below in the editor and saves — a FAIL is not a blocker here, it is the same
          verdict you would see after typing them yourself.
        </p>
        <ul className="flex flex-col gap-1">
          {sections.map((section) => (
            <li key={section.section}>
              <span className="font-medium">
                §{section.section} {getSection(section.section).title}
              </span>{' '}
              <span className="font-mono text-xs text-fg-muted">{section.ids.join(', ')}</span>
            </li>
          ))}
        </ul>
        {proposal.unknownIds.length > 0 && (
          <p className="text-fg-muted">Ignored, because this version of the brief has no such fields: {proposal.unknownIds.join(', ')}.</p>
        )}
        {collisions.length > 0 && (
          <Panel tone="warm" title={collisions.length === 1 ? '1 field you already answered' : `${collisions.length} fields you already answered`}>
            <p>These are left exactly as you typed them unless you say otherwise: {collisions.map((c) => c.label).join(', ')}.</p>
          </Panel>
        )}
        <div className="flex flex-wrap justify-end gap-2">
          <Button variant="ghost" disabled={busy} onClick={onDiscard}>
            Discard
          </Button>
          {collisions.length > 0 && (
            <Button variant="secondary" disabled={busy} onClick={() => onApply(true)}>
              Use it and replace my answers
            </Button>
          )}
          <Button variant="primary" disabled={busy} onClick={() => onApply(false)}>
            {collisions.length > 0 ? 'Use it, keep my answers' : 'Use this draft'}
          </Button>
        </div>
      </div>
    </Panel>
  );
}

interface ComposerProps {
  readonly value: string;
  readonly waiting: boolean;
  readonly onChange: (value: string) => void;
  readonly onKeyDown: (event: KeyboardEvent<HTMLTextAreaElement>) => void;
  readonly onSend: () => void;
}

function Composer({ value, waiting, onChange, onKeyDown, onSend }: ComposerProps) {
  return (
    <div className="flex flex-col gap-2">
      <FieldRow id="interview-answer" label="Your answer">
        <TextArea
          rows={3}
          value={value}
          placeholder={waiting ? 'Claude is answering…' : 'Type your answer — Enter sends, Shift+Enter for a new line'}
          onChange={(event) => onChange(event.target.value)}
          onKeyDown={onKeyDown}
        />
      </FieldRow>
      <div className="flex items-center justify-end gap-3">
        <span className="text-xs text-fg-muted">{waiting ? 'Waiting for Claude' : 'Your turn'}</span>
        <Button variant="primary" onClick={onSend} disabled={value.trim() === ''}>
          Send
        </Button>
      </div>
    </div>
  );
}
