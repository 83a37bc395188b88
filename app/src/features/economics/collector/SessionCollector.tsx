// Binds a project to its Claude Code session folder on this machine,
// summarises it through the desktop shell, and records the window once a
// person has read the figures. The binding never leaves this machine.
import { useEffect, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { FolderOpen, Upload } from 'lucide-react';
import { Button, Dialog, useToast } from '@/components/ui';
import { useSession } from '@/features/auth/session';
import { insertSessionMetrics, invalidateSessionMetrics, isDataRefusal, type ClaudeSessionSummary } from '@/lib/data';
import { getSettingsStorage } from '@/lib/settings';
import { invoke, isDesktopShell, rejectionMessage } from '@/lib/shell';
import { CollectorUnavailable } from './CollectorUnavailable';
import { PICK_SESSIONS_DIR_COMMAND, PICKER_DISMISSED, sessionsDirKey, SUMMARIZE_SESSIONS_COMMAND, toSessionsIpcError } from './sessionsIpc';
import { UploadPreview } from './UploadPreview';

type Busy = 'none' | 'pick' | 'summarize' | 'insert';

function recordFailure(error: unknown): string {
  if (isDataRefusal(error)) return error.hint ? `${error.message} ${error.hint}` : error.message;
  if (error instanceof Error && error.message.trim() !== '') return error.message;
  return 'The window was not recorded.';
}

function BoundCollector({ projectId }: { projectId: string }) {
  const { client } = useSession();
  const qc = useQueryClient();
  const { toast } = useToast();
  const [loaded, setLoaded] = useState(false);
  const [dir, setDir] = useState<string | null>(null);
  const [busy, setBusy] = useState<Busy>('none');
  const [failure, setFailure] = useState<string | null>(null);
  const [summary, setSummary] = useState<ClaudeSessionSummary | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    setLoaded(false);
    getSettingsStorage()
      .get(sessionsDirKey(projectId))
      .then(
        (stored) => live && setDir(stored !== null && stored.trim() !== '' ? stored : null),
        (e: unknown) => live && setFailure(`This machine's settings could not be read (${rejectionMessage(e) || 'no reason given'}).`),
      )
      .finally(() => live && setLoaded(true));
    return () => {
      live = false;
    };
  }, [projectId]);

  const idle = loaded && busy === 'none';

  async function bind() {
    setBusy('pick');
    setFailure(null);
    try {
      let picked: unknown;
      try {
        picked = await invoke<unknown>(PICK_SESSIONS_DIR_COMMAND);
      } catch (e) {
        const error = toSessionsIpcError(e);
        if (error.code !== PICKER_DISMISSED) setFailure(error.message);
        return;
      }
      if (typeof picked !== 'string') {
        setFailure(toSessionsIpcError(picked).message);
        return;
      }
      try {
        await getSettingsStorage().set(sessionsDirKey(projectId), picked);
      } catch (e) {
        setFailure(`The folder was chosen, but this machine's settings could not keep it (${rejectionMessage(e) || 'no reason given'}).`);
        return;
      }
      setDir(picked);
      toast({ title: 'Sessions folder bound', description: picked, tone: 'ok' });
    } finally {
      setBusy('none');
    }
  }

  async function summarise() {
    if (dir === null) return;
    setBusy('summarize');
    setFailure(null);
    try {
      setSummary(await invoke<ClaudeSessionSummary>(SUMMARIZE_SESSIONS_COMMAND, { dir }));
      setRefusal(null);
    } catch (e) {
      setFailure(toSessionsIpcError(e).message);
    } finally {
      setBusy('none');
    }
  }

  async function record() {
    if (summary === null) return;
    setBusy('insert');
    setRefusal(null);
    try {
      await insertSessionMetrics(client, projectId, summary);
      setSummary(null);
      toast({ title: 'Window recorded', description: 'The roll-up re-reads it now.', tone: 'ok' });
      void invalidateSessionMetrics(qc, projectId);
    } catch (e) {
      setRefusal(recordFailure(e));
    } finally {
      setBusy('none');
    }
  }

  function close() {
    if (busy === 'insert') return;
    setSummary(null);
    setRefusal(null);
  }

  return (
    <div className="flex flex-col gap-2 text-sm">
      {loaded && dir === null && (
        <p className="text-fg-muted">
          Point this at the project’s own folder under <span className="font-mono">~/.claude/projects</span> — the binding stays on this
          machine.
        </p>
      )}
      {dir !== null && <p className="font-mono text-xs break-all text-fg">{dir}</p>}
      <div className="flex flex-wrap gap-2">
        <Button size="sm" variant="secondary" iconStart={FolderOpen} loading={busy === 'pick'} disabled={!idle} onClick={() => void bind()}>
          {dir === null ? 'Bind sessions folder' : 'Change folder'}
        </Button>
        <Button
          size="sm"
          variant="primary"
          iconStart={Upload}
          loading={busy === 'summarize'}
          disabled={!idle || dir === null}
          onClick={() => void summarise()}
        >
          Upload metrics
        </Button>
      </div>
      {failure !== null && (
        <p role="alert" className="text-danger-text">
          {failure}
        </p>
      )}
      <Dialog
        open={summary !== null}
        onClose={close}
        dismissible={busy !== 'insert'}
        title="Record this window?"
        description="Derived from this machine’s session logs — nothing is stored until you confirm."
        footer={
          <>
            <Button variant="ghost" disabled={busy === 'insert'} onClick={close}>
              Cancel
            </Button>
            <Button variant="primary" loading={busy === 'insert'} disabled={busy === 'insert'} onClick={() => void record()}>
              Record window
            </Button>
          </>
        }
      >
        {summary !== null && <UploadPreview summary={summary} />}
        {refusal !== null && (
          <p role="alert" className="mt-3 text-sm text-danger-text">
            {refusal}
          </p>
        )}
      </Dialog>
    </div>
  );
}

export function SessionCollector({ projectId }: { projectId: string }) {
  const { client } = useSession();
  if (!isDesktopShell()) return <CollectorUnavailable reason="browser" />;
  if (client.mode === 'demo' || client.raw == null) return <CollectorUnavailable reason="demo" />;
  return <BoundCollector key={projectId} projectId={projectId} />;
}
