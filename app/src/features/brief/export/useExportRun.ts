import { useCallback, useState } from 'react';
import { EXPORT_BRIEF_PACK_COMMAND, type BriefPack, type ExportError, type ExportPhase, type ExportSummary } from '@/lib/brief';
import { exportBriefPack } from '@/lib/desktop/exportBrief';
import { isDesktopShell, opener, pickFolder, rejectionMessage, type FolderPick } from '@/lib/shell';
import type { BriefAssetRow, TolvaranClient } from '@/lib/supabase';
import { loadAssetBytes } from './bytes';
import { packFiles } from './pack';

export interface ExportRun {
  readonly isOpen: boolean;
  readonly desktop: boolean;
  readonly phase: ExportPhase;
  readonly summary: ExportSummary | null;
  readonly error: ExportError | null;
  readonly open: () => void;
  readonly close: () => void;
  readonly run: () => Promise<void>;
  readonly reveal: () => Promise<void>;
}

/** Nothing is written before the folder is chosen and every delivered file is in hand. */
export function useExportRun(client: TolvaranClient, rows: readonly BriefAssetRow[], pack: BriefPack | null): ExportRun {
  const [isOpen, setOpen] = useState(false);
  const [desktop, setDesktop] = useState(false);
  const [phase, setPhase] = useState<ExportPhase>('review');
  const [summary, setSummary] = useState<ExportSummary | null>(null);
  const [error, setError] = useState<ExportError | null>(null);

  const open = useCallback(() => {
    setDesktop(isDesktopShell());
    setPhase('review');
    setSummary(null);
    setError(null);
    setOpen(true);
  }, []);
  const fail = (next: ExportError) => {
    setError(next);
    setPhase('failed');
  };

  const run = useCallback(async () => {
    if (!pack) return;
    setPhase('writing');
    setError(null);
    let dest: FolderPick | null;
    try {
      dest = await pickFolder('Where does this project repo live?', EXPORT_BRIEF_PACK_COMMAND);
    } catch (err) {
      // Inside the shell a refused pick carries the sentence naming the folder.
      const refusal = isDesktopShell() ? rejectionMessage(err) : '';
      if (refusal) {
        fail({ code: 'DEST_REFUSED', message: refusal });
        return;
      }
      const message = err instanceof Error ? err.message : '';
      fail({
        code: 'NOT_IN_SHELL',
        message: message ? `The folder picker is not available here: ${message}` : 'The folder picker is not available in a browser session.',
      });
      return;
    }
    if (!dest) {
      setPhase('review');
      return;
    }
    const loaded = await loadAssetBytes(client, rows, pack.attachments);
    if (loaded.failed.length > 0) {
      const n = loaded.failed.length;
      fail({
        code: 'STORE_UNREADABLE',
        message: `${n} attached ${n === 1 ? 'file' : 'files'} could not be read, so nothing was written: ${loaded.failed
          .map((item) => `${item.ref} (${item.reason})`)
          .join('; ')}`,
      });
      return;
    }
    const result = await exportBriefPack(dest.id, packFiles(pack, loaded.bytes));
    if (result.ok) {
      setSummary(result.summary);
      setPhase('done');
    } else {
      fail(result.error);
    }
  }, [client, rows, pack]);

  const reveal = useCallback(async () => {
    if (!summary) return;
    await opener.revealItemInDir(`${summary.destDir}/BRIEF.md`).catch(() => undefined);
  }, [summary]);

  return { isOpen, desktop, phase, summary, error, open, close: () => setOpen(false), run, reveal };
}
