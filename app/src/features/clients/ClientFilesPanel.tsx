import { useState } from 'react';
import { Panel } from '@/components/layout';
import { Badge, Button, EmptyState } from '@/components/ui';
import { counted, houseDate } from '@/lib/format';
import type { ClientFileRow } from '@/lib/supabase';
import { fileSizeLabel } from './model';

export interface FileUploadItem {
  readonly key: string;
  readonly name: string;
  readonly phase: 'uploading' | 'stored' | 'failed';
  readonly error: string | null;
}

export interface ClientFilesPanelProps {
  files: readonly ClientFileRow[];
  uploads: readonly FileUploadItem[];
  busyFileId?: string | null;
  onPick?: () => void;
  onOpen?: (file: ClientFileRow) => void;
  onDelete?: (file: ClientFileRow) => void;
}

const PHASE = { uploading: 'Uploading…', stored: 'Stored', failed: 'Failed' } as const;

export function ClientFilesPanel({ files, uploads, busyFileId = null, onPick, onOpen, onDelete }: ClientFilesPanelProps) {
  const [confirming, setConfirming] = useState<string | null>(null);
  return (
    <Panel
      id="client-files"
      title="Files"
      meta={counted(files.length, 'file')}
      actions={
        onPick && (
          <Button size="sm" variant="secondary" onClick={onPick}>
            Upload
          </Button>
        )
      }
    >
      {uploads.length > 0 && (
        <ul className="mb-3 flex flex-col gap-1" aria-label="Uploads">
          {uploads.map((u) => (
            <li key={u.key} className="flex items-center justify-between gap-2 text-sm">
              <span className="truncate">{u.name}</span>
              <span title={u.error ?? undefined}>
                <Badge tone={u.phase === 'failed' ? 'danger' : u.phase === 'stored' ? 'ok' : 'neutral'}>{PHASE[u.phase]}</Badge>
              </span>
            </li>
          ))}
        </ul>
      )}
      {files.length === 0 ? (
        <EmptyState
          size="sm"
          title="No files yet"
          description="Upload contracts, invoices and other documents to keep them with this client."
          action={
            onPick && (
              <Button size="sm" variant="secondary" onClick={onPick}>
                Upload a file
              </Button>
            )
          }
        />
      ) : (
        <ul className="flex flex-col divide-y divide-line-faint">
          {files.map((file) => (
            <li key={file.id} className="flex items-center justify-between gap-2 py-2 text-sm">
              <button type="button" className="flex min-w-0 flex-col items-start text-start hover:underline" onClick={() => onOpen?.(file)}>
                <span className="truncate text-fg">{file.filename}</span>
                <span className="text-xs text-fg-muted">
                  {fileSizeLabel(file.bytes)} · {houseDate(file.created_at)}
                </span>
              </button>
              {onDelete &&
                (confirming === file.id ? (
                  <span className="flex gap-1">
                    <Button
                      size="sm"
                      variant="danger"
                      disabled={busyFileId === file.id}
                      onClick={() => {
                        setConfirming(null);
                        onDelete(file);
                      }}
                    >
                      Delete
                    </Button>
                    <Button size="sm" variant="ghost" onClick={() => setConfirming(null)}>
                      Cancel
                    </Button>
                  </span>
                ) : (
                  <Button size="sm" variant="ghost" disabled={busyFileId === file.id} onClick={() => setConfirming(file.id)}>
                    Delete
                  </Button>
                ))}
            </li>
          ))}
        </ul>
      )}
    </Panel>
  );
}
