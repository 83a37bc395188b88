// The export of a signed brief: what the pack holds, what stays out by design,
// and, inside the desktop app, the write into a folder the user picks.
import { Button, Dialog } from '@/components/ui';
import { RawMarkdown } from '@/features/evidence/RawMarkdown';
import { displayStoredVersion, type BriefPack, type ExportError, type ExportPhase, type ExportSummary } from '@/lib/brief';

export interface ExportDialogProps {
  open: boolean;
  pack: BriefPack;
  version: string;
  desktop: boolean;
  revealLabel: string;
  phase: ExportPhase;
  summary: ExportSummary | null;
  error: ExportError | null;
  onCancel: () => void;
  onExport: () => void;
  onReveal: () => void;
}

const files = (n: number) => `${n} ${n === 1 ? 'file' : 'files'}`;

/** Bytes as the done view prints them: B, then KB of 1,024, then MB with one decimal. */
export function packBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  const kb = bytes / 1024;
  if (kb < 1000) return `${kb < 10 ? kb.toFixed(1) : Math.round(kb)} KB`;
  return `${(kb / 1024).toFixed(1)} MB`;
}

export function ExportDialog(props: ExportDialogProps) {
  const { pack, phase, summary, error } = props;
  const done = phase === 'done' && summary !== null;
  const writing = phase === 'writing';
  const footer = !props.desktop ? (
    <Button onClick={props.onCancel}>Close</Button>
  ) : done ? (
    <>
      <Button variant="secondary" onClick={props.onReveal}>
        {props.revealLabel}
      </Button>
      <Button variant="primary" onClick={props.onCancel}>
        Done
      </Button>
    </>
  ) : (
    <>
      <Button variant="secondary" disabled={writing} onClick={props.onCancel}>
        Cancel
      </Button>
      <Button variant="primary" loading={writing} onClick={props.onExport}>
        Choose a folder &amp; write
      </Button>
    </>
  );
  return (
    <Dialog
      open={props.open}
      onClose={props.onCancel}
      // Like Cancel, closing waits for the write: its result is shown here.
      dismissible={!writing}
      size="lg"
      title={`Export pack — ${displayStoredVersion(props.version)}`}
      description={
        done
          ? 'Written. Commit BRIEF.md at the project repo root; the build reads it from there.'
          : 'BRIEF.md at the repo root, with the delivered files in brief-assets/ beside it.'
      }
      footer={footer}
    >
      <div className="flex flex-col gap-4 text-sm">
        {done ? (
          <div className="flex flex-col gap-1" data-testid="export-done">
            <p className="text-fg">
              {files(summary.written.length)} · {packBytes(summary.bytes)}
            </p>
            <p className="font-mono text-fg-muted">{summary.destDir}</p>
            <ul className="font-mono text-xs text-fg-muted">
              {summary.written.map((path) => (
                <li key={path}>{path}</li>
              ))}
            </ul>
          </div>
        ) : (
          <>
            <div>
              <p className="font-medium text-fg">In the pack — {files(pack.manifest.length)}</p>
              <ul className="font-mono text-xs text-fg-muted">
                {pack.manifest.map((entry) => (
                  <li key={entry.relPath}>{entry.relPath}</li>
                ))}
              </ul>
            </div>
            {(pack.orphans.length > 0 || pack.pending.length > 0) && (
              <div className="flex flex-col gap-1">
                <p className="font-medium text-fg">Not in the pack — by design</p>
                <p className="text-fg-muted">
                  docs/12 §6: a row declared to come or build without means the file is not here. The declaration travels in BRIEF.md; the file does not.
                </p>
                <ul className="flex flex-col gap-0.5">
                  {pack.pending.map((row) => (
                    <li key={row.fieldId}>
                      {row.label} · {row.status === 'to-come' ? 'To come' : 'Build without'} · <span className="text-fg-muted">{row.detail}</span>
                    </li>
                  ))}
                  {pack.orphans.map((asset) => (
                    <li key={asset.ref}>
                      {asset.fileName} · <span className="text-fg-muted">uploaded against {asset.fieldId}, whose §6 row is not attached — it stays out of the pack.</span>
                    </li>
                  ))}
                </ul>
              </div>
            )}
            {!props.desktop ? (
              <div className="flex flex-col gap-2">
                <p className="text-fg-muted">
                  Writing files needs the desktop app. This is a browser session, which has no filesystem access at all. Start the desktop app in its
                  development mode (make run) to write the pack. Here is exactly what it would contain.
                </p>
                <div className="max-h-80 overflow-y-auto rounded-md border border-line bg-sunken p-3" data-testid="export-preview">
                  <RawMarkdown>{pack.markdown}</RawMarkdown>
                </div>
              </div>
            ) : (
              <p className="text-fg-muted">
                You will pick the destination in a native dialog — that choice is the only thing that grants this app write access, and only to the folder
                you pick.
              </p>
            )}
            {phase === 'failed' && error && (
              <div role="alert" className="rounded-md border border-danger-text/30 bg-danger-surface px-3 py-2">
                <p className="font-mono text-xs text-danger-text">{error.code}</p>
                <p className="text-fg">{error.message}</p>
                {error.relPath && <p className="font-mono text-xs text-fg-muted">{error.relPath}</p>}
              </div>
            )}
          </>
        )}
      </div>
    </Dialog>
  );
}
