// The repository tab's container: every command call and all state. The
// binding is the only thing it keeps; the rest is read live from git.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useToast } from '@/components/ui/Toast';
import { dataKeys, invalidateRepo } from '@/lib/data';
import { openDialog, opener } from '@/lib/shell';
import type { AppRoleName, ProjectRow } from '@/lib/supabase';
import { clearBinding, getBinding, setBinding } from './bindingStore';
import { DiffView } from './DiffView';
import { canWriteRepo } from './gating';
import { openExternal } from './links';
import {
  BranchesBlock,
  ChangedFiles,
  CommitBox,
  RefusalNote,
  RemoteBlock,
  RepoFrame,
  RunLog,
  StatusHeader,
  UnboundView,
  Waiting,
  commitNames,
  entryKey,
  isNewFile,
  pathLabel,
  uniquePaths,
  type RunKind,
} from './RepoTabView';
import {
  gitBindCheck,
  gitBranches,
  gitCancel,
  gitCommit,
  gitDiff,
  gitPrUrl,
  gitPull,
  gitPush,
  gitStatus,
  gitSwitch,
  newRunId,
  type GitError,
  type ProcLine,
  type StatusEntry,
} from './wire';

export type RepoProject = Pick<ProjectRow, 'id' | 'name' | 'repo_url'>;

type Binding = { phase: 'loading' } | { phase: 'unbound' } | { phase: 'bound'; root: string };

interface Selection {
  /** Tells this path from one that shows as the same text (see pathKey). */
  key: string;
  path: string;
  pathBytes?: string;
  origPathBytes?: string;
  staged: boolean;
  newFile: boolean;
  /** A staged rename's or copy's source. */
  origPath: string | null;
}

const PICKER_UNAVAILABLE: GitError = { code: 'NOT_DESKTOP', message: 'The native folder picker is only available in the packaged app.' };

export function RepoTab({ project, role }: { project: RepoProject; role: AppRoleName | null }) {
  const projectId = project.id;
  const mayWrite = canWriteRepo(role);
  const queryClient = useQueryClient();
  const { toast } = useToast();

  const [binding, setBindingState] = useState<Binding>({ phase: 'loading' });
  const [bindBusy, setBindBusy] = useState(false);
  const [bindError, setBindError] = useState<GitError | null>(null);
  const [selection, setSelection] = useState<Selection | null>(null);
  const [message, setMessage] = useState('');
  const [ticked, setTicked] = useState<string[]>([]);
  const [commitBusy, setCommitBusy] = useState(false);
  const [commitError, setCommitError] = useState<GitError | null>(null);
  const [switchBusy, setSwitchBusy] = useState(false);
  const [switchError, setSwitchError] = useState<GitError | null>(null);
  const [running, setRunning] = useState<RunKind | null>(null);
  const [log, setLog] = useState<ProcLine[]>([]);
  const [runError, setRunError] = useState<GitError | null>(null);
  const runIdRef = useRef<string | null>(null);

  useEffect(() => {
    let current = true;
    setBindingState({ phase: 'loading' });
    setSelection(null);
    setBindError(null);
    getBinding(projectId)
      .then((root) => {
        if (current) setBindingState(root ? { phase: 'bound', root } : { phase: 'unbound' });
      })
      .catch(() => {
        if (current) setBindingState({ phase: 'unbound' });
      });
    return () => {
      current = false;
    };
  }, [projectId]);

  const root = binding.phase === 'bound' ? binding.root : null;

  const statusQuery = useQuery({
    queryKey: dataKeys.repo.status(projectId),
    queryFn: () => gitStatus(root as string),
    enabled: root !== null,
  });
  const branchesQuery = useQuery({
    queryKey: dataKeys.repo.branches(projectId),
    queryFn: () => gitBranches(root as string),
    enabled: root !== null,
  });
  const diffQuery = useQuery({
    queryKey: dataKeys.repo.diff(projectId, selection?.key ?? '', selection?.staged ?? false),
    queryFn: () =>
      gitDiff(root as string, selection!.path, selection!.staged, selection!.origPath, {
        fileBytes: selection!.pathBytes,
        origPathBytes: selection!.origPathBytes,
      }),
    enabled: root !== null && selection !== null,
  });

  const refresh = useCallback(() => invalidateRepo(queryClient, projectId), [queryClient, projectId]);

  const choose = async () => {
    setBindBusy(true);
    try {
      let picked: string | null;
      try {
        picked = await openDialog({ directory: true, multiple: false, title: `Choose the clone for ${project.name}` });
      } catch {
        setBindError(PICKER_UNAVAILABLE);
        return;
      }
      if (!picked) return;
      const checked = await gitBindCheck(picked, project.repo_url);
      if (!checked.ok) {
        setBindError(checked.error);
        return;
      }
      await setBinding(projectId, checked.value.root);
      setBindError(null);
      setSelection(null);
      setBindingState({ phase: 'bound', root: checked.value.root });
    } finally {
      setBindBusy(false);
    }
  };

  const unbind = async () => {
    await clearBinding(projectId);
    setBindError(null);
    setSelection(null);
    setBindingState({ phase: 'unbound' });
  };

  const toggle = (path: string) => setTicked((t) => (t.includes(path) ? t.filter((p) => p !== path) : [...t, path]));

  const status = statusQuery.data?.ok ? statusQuery.data.value : null;
  const entries = status?.entries ?? [];
  const paths = uniquePaths(entries);
  const tickedNow = ticked.filter((p) => paths.includes(p));

  // A renamed file commits as a rename only when its former path goes too.
  const commitPaths = (chosen: readonly string[]) => {
    const out: string[] = [];
    for (const p of chosen) {
      out.push(p);
      for (const e of entries) {
        const source = entryKey(e, true);
        if (entryKey(e) === p && e.kind === 'RENAMED' && source && !out.includes(source)) out.push(source);
      }
    }
    return commitNames(out);
  };

  // A push leaves the index and working tree alone, so a commit may run beside it;
  // a pull rewrites both, and git operations on one clone are not serialised natively.
  const commitAllowed = mayWrite && !commitBusy && running !== 'pull' && message.trim() !== '' && tickedNow.length > 0;

  const commit = async () => {
    if (!commitAllowed || !root) return;
    setCommitBusy(true);
    const names = commitPaths(tickedNow);
    const result = await gitCommit(root, message, names.paths, names.pathBytes);
    setCommitBusy(false);
    if (!result.ok) {
      setCommitError(result.error);
      return;
    }
    setCommitError(null);
    setMessage('');
    setTicked([]);
    setSelection(null);
    refresh();
    toast({ title: `Committed ${result.value.sha.slice(0, 7)}`, description: `${result.value.files} file(s).`, tone: 'ok' });
  };

  const switchTo = async (name: string) => {
    if (!root) return;
    setSwitchBusy(true);
    const result = await gitSwitch(root, name, false);
    setSwitchBusy(false);
    if (!result.ok) {
      setSwitchError(result.error);
      return;
    }
    setSwitchError(null);
    setSelection(null);
    refresh();
  };

  const startRun = async (kind: RunKind) => {
    if (!root || runIdRef.current !== null) return;
    const runId = newRunId();
    runIdRef.current = runId;
    setRunning(kind);
    setLog([]);
    setRunError(null);
    const sink = (line: ProcLine) => setLog((l) => [...l, line]);
    const result = kind === 'push' ? await gitPush(root, runId, sink) : await gitPull(root, runId, sink);
    runIdRef.current = null;
    setRunning(null);
    // A pull stopped or refused part-way may still have changed the work
    // tree, so the status is read again whatever the outcome.
    refresh();
    if (!result.ok) {
      setRunError(result.error);
      return;
    }
    toast({ title: kind === 'push' ? 'Pushed' : 'Pulled', tone: 'ok' });
  };

  const cancel = () => {
    if (runIdRef.current) void gitCancel(runIdRef.current);
  };

  const openPr = async () => {
    if (!root) return;
    const result = await gitPrUrl(root);
    if (!result.ok) {
      toast({ title: 'No pull-request page', description: result.error.message, tone: 'warn' });
      return;
    }
    await openExternal(result.value);
  };

  const reveal = () => {
    if (!root || !selection) return;
    opener.revealItemInDir(`${root}/${selection.path}`).catch(() => undefined);
  };

  const select = (e: StatusEntry) => {
    const moved = e.staged && (e.kind === 'RENAMED' || e.kind === 'COPIED');
    setSelection({
      key: entryKey(e) as string,
      path: e.path,
      pathBytes: e.pathBytes,
      staged: e.staged,
      newFile: isNewFile(e.kind),
      origPath: moved ? e.origPath : null,
      origPathBytes: moved ? e.origPathBytes : undefined,
    });
  };

  if (binding.phase === 'loading')
    return (
      <RepoFrame bound={false}>
        <Waiting text="Reading the binding…" />
      </RepoFrame>
    );
  if (binding.phase === 'unbound')
    return (
      <RepoFrame bound={false}>
        <UnboundView error={bindError} canWrite={mayWrite} busy={bindBusy} onChoose={() => void choose()} />
      </RepoFrame>
    );
  if (statusQuery.isPending)
    return (
      <RepoFrame bound>
        <Waiting text="Reading the repository…" />
      </RepoFrame>
    );
  const statusResult = statusQuery.data;
  if (!statusResult || !statusResult.ok)
    return (
      <RepoFrame bound>
        <div className="flex flex-col items-start gap-2">
          {statusResult && !statusResult.ok ? <RefusalNote error={statusResult.error} /> : null}
          <button type="button" className="text-sm text-fg underline" onClick={() => void unbind()}>
            Unbind this folder
          </button>
        </div>
      </RepoFrame>
    );

  const current = statusResult.value;
  const branchList = branchesQuery.data?.ok ? branchesQuery.data.value.branches : null;
  const diff = diffQuery.data;
  return (
    <RepoFrame bound>
      <div className="flex flex-col gap-4">
        <StatusHeader status={current} root={binding.root} onUnbind={() => void unbind()} />
        {running ? <RunLog kind={running} lines={log} onCancel={cancel} /> : null}
        {runError ? <RefusalNote error={runError} /> : null}
        <div className="grid gap-4 md:grid-cols-2">
          <ChangedFiles entries={current.entries} selected={selection?.key ?? null} onSelect={select} />
          <section className="flex min-w-0 flex-col gap-2" aria-label="Diff">
            <h4 className="text-sm font-medium text-fg">Diff</h4>
            {selection === null ? (
              <p className="text-sm text-fg-muted">Pick a changed file to see what changed.</p>
            ) : diffQuery.isPending ? (
              <Waiting text="Reading the diff…" />
            ) : diff && !diff.ok ? (
              <RefusalNote error={diff.error} />
            ) : diff && diff.ok ? (
              <DiffView file={selection.path} diff={diff.value} newFile={selection.newFile} onReveal={reveal} />
            ) : null}
          </section>
        </div>
        {mayWrite ? (
          <>
            <CommitBox
              paths={paths}
              labelOf={(key) => pathLabel(key, entries)}
              ticked={tickedNow}
              message={message}
              allowed={commitAllowed}
              busy={commitBusy}
              error={commitError}
              onMessage={setMessage}
              onToggle={toggle}
              onCommit={() => void commit()}
            />
            <RemoteBlock
              running={running}
              onPush={() => void startRun('push')}
              onPull={() => void startRun('pull')}
              onOpenPr={() => void openPr()}
            />
            {branchList ? (
              <BranchesBlock
                branches={branchList}
                disabled={switchBusy || running !== null}
                error={switchError}
                onSwitch={(name) => void switchTo(name)}
              />
            ) : null}
          </>
        ) : null}
      </div>
    </RepoFrame>
  );
}
