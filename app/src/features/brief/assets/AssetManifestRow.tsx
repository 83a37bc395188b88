// The §6 row: exactly one of three statuses, and behind "Attached" the files
// actually stored. The payload learns "attached" from the upload, after the
// first file lands; removing the last file restates the row as one of the
// other two, after the bytes are gone.
import { useCallback, useEffect, useRef, useState, type DragEvent } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { File, FileArchive, FileImage, FileText, TriangleAlert, Type, Upload, X } from 'lucide-react';
import { Button, DateField, Dialog, IconButton, ProgressDots, SegmentedControl, TextInput } from '@/components/ui';
import {
  BRIEF_ASSET_EXTENSION_LINE,
  describeBytes,
  familyOf,
  isPreviewableImage,
  partDomId,
  typeTag,
  type AssetEntry,
  type BriefField,
} from '@/lib/brief';
import { assetPreviewUrl, attachFile, dataKeys, listAssets, removeAsset, type AssetFile } from '@/lib/data';
import type { BriefAssetRow } from '@/lib/supabase';
import { useBriefAssetTarget } from './BriefAssetProvider';
import { attachAssets, detachAsset, removalEffect, type UploadItem } from './ordering';
import { assetFilesFrom, pickAssetFiles } from './files';

export const PREVIEW_REFRESH_MS = 45_000;
const HOLDING = 'Remove the stored files first — this row is holding them.';

type PaintedStatus = AssetEntry['status'] | null;

/** The intent wins on screen, the declaration in the payload. */
export function assetRowStatus(intent: 'attached' | null, entry: AssetEntry | undefined): PaintedStatus {
  return intent ?? entry?.status ?? null;
}

export interface FileEntry {
  readonly key: string;
  readonly name: string;
  readonly mime: string;
  readonly bytes: number;
  readonly phase: UploadItem['phase'];
  readonly previewUrl?: string;
  readonly error?: string;
  readonly assetId?: string;
}

export function storedEntry(row: BriefAssetRow, previewUrl?: string): FileEntry {
  return {
    key: row.id,
    name: row.filename && row.filename !== '' ? row.filename : 'Untitled file',
    mime: row.mime ?? '',
    bytes: row.bytes ?? 0,
    phase: 'stored',
    previewUrl,
    assetId: row.id,
  };
}

function FamilyIcon({ entry }: { entry: FileEntry }) {
  if (entry.phase === 'refused' || entry.phase === 'failed') return <TriangleAlert size={16} className="text-danger-text" aria-hidden="true" />;
  if (entry.previewUrl) return <img src={entry.previewUrl} alt="" className="size-8 rounded object-cover" />;
  const Icon = { image: FileImage, font: Type, document: FileText, archive: FileArchive, unknown: File }[familyOf(entry.mime)];
  return <Icon size={16} aria-hidden="true" className="text-fg-muted" />;
}

export function AssetFileList(props: {
  entries: readonly FileEntry[];
  locked: boolean;
  removing: string | null;
  onRetry: (key: string) => void;
  onDismiss: (key: string) => void;
  onRemove: (entry: FileEntry) => void;
}) {
  if (props.entries.length === 0) return null;
  return (
    <ul className="flex flex-col gap-2">
      {props.entries.map((entry) => (
        <li key={entry.key} className="flex items-center gap-3 rounded-md border border-line px-3 py-2 text-sm">
          <FamilyIcon entry={entry} />
          <div className="flex min-w-0 flex-1 flex-col">
            <span className="truncate text-fg">{entry.name}</span>
            <span className="font-mono text-xs text-fg-muted">
              {typeTag(entry.mime, entry.name)} · {describeBytes(entry.bytes)}
              {entry.phase === 'uploading' && (
                <span className="ms-2 inline-flex items-center gap-1">
                  Uploading <ProgressDots />
                </span>
              )}
              {entry.phase === 'refused' && ' · Refused'}
              {entry.phase === 'failed' && ' · Failed'}
            </span>
            {entry.error && <span className="text-danger-text">{entry.error}</span>}
          </div>
          {entry.phase === 'failed' && (
            <Button size="sm" variant="secondary" onClick={() => props.onRetry(entry.key)}>
              Try again
            </Button>
          )}
          {(entry.phase === 'failed' || entry.phase === 'refused') && (
            <IconButton icon={X} label={`Dismiss ${entry.name}`} onClick={() => props.onDismiss(entry.key)} />
          )}
          {entry.phase === 'stored' && !props.locked && (
            <IconButton
              icon={X}
              label={`Remove ${entry.name}`}
              disabled={props.removing !== null && props.removing !== entry.assetId}
              onClick={() => props.onRemove(entry)}
            />
          )}
        </li>
      ))}
    </ul>
  );
}

export function AssetDropzone({ busy, onFiles, onPick }: { busy: boolean; onFiles: (files: AssetFile[]) => void; onPick: () => void }) {
  const [over, setOver] = useState(false);
  // The browser's default for a drop opens the file; in the shell that would replace the application.
  const stop = (event: DragEvent) => {
    event.preventDefault();
    event.stopPropagation();
  };
  return (
    <div
      onDragOver={(e) => {
        stop(e);
        setOver(true);
      }}
      onDragLeave={(e) => {
        stop(e);
        setOver(false);
      }}
      onDrop={(e) => {
        stop(e);
        setOver(false);
        if (busy) return;
        // Typed as the picker types them: a font the platform leaves untyped resolves by its extension.
        const list = assetFilesFrom(e.dataTransfer?.files ?? []);
        if (list.length > 0) onFiles(list);
      }}
      className="flex flex-col items-center gap-1 rounded-md border border-dashed border-line-control px-4 py-5 text-center"
    >
      <Button variant="secondary" size="sm" iconStart={Upload} disabled={busy} onClick={onPick}>
        Drop files here, or choose files
      </Button>
      <span className="text-xs text-fg-muted">{over ? 'Drop to attach' : `${BRIEF_ASSET_EXTENSION_LINE} — 50 MB each`}</span>
    </div>
  );
}

interface RemovalTarget {
  readonly entry: FileEntry;
  readonly last: boolean;
}

export function RemoveFileDialog(props: {
  target: RemovalTarget | null;
  label: string;
  busy: boolean;
  error: string | null;
  onCancel: () => void;
  onConfirm: (replacement: 'to-come' | 'build-without' | null) => void;
}) {
  const target = props.target;
  const name = target?.entry.name ?? '';
  return (
    <Dialog
      open={target !== null}
      onClose={props.onCancel}
      dismissible={false}
      title={target?.last ? 'Remove the last file on this row?' : 'Remove this file?'}
      description={target?.last ? `${name} is the only file stored for “${props.label}”. Deleting it means this row is no longer attached.` : `${name} is deleted from this draft, along with its stored bytes.`}
      footer={
        <>
          <Button variant="secondary" disabled={props.busy} onClick={props.onCancel}>
            Keep it
          </Button>
          {target?.last ? (
            <>
              <Button variant="danger" loading={props.busy} onClick={() => props.onConfirm('build-without')}>
                Remove · build without
              </Button>
              <Button variant="danger" loading={props.busy} onClick={() => props.onConfirm('to-come')}>
                Remove · coming later
              </Button>
            </>
          ) : (
            <Button variant="danger" loading={props.busy} onClick={() => props.onConfirm(null)}>
              Remove
            </Button>
          )}
        </>
      }
    >
      <p className="text-fg-muted">
        {target?.last
          ? 'docs/12 §6 gives an asset row exactly three statuses and no fourth, so this one has to become one of the other two. Whichever you choose arrives empty — the date, the owner or the initials are still yours to fill in, and the lint will ask for them.'
          : 'The other files on this row are untouched, and the row stays attached.'}
      </p>
      {props.error && <p className="mt-2 text-danger-text">{props.error}</p>}
    </Dialog>
  );
}

function AssetUpload({ field, entry, open, locked, onDeclare, onStoredCount }: {
  field: BriefField;
  /** The dropzone shows only while Attached is painted; stored files show regardless. */
  open: boolean;
  entry: AssetEntry | undefined;
  locked: boolean;
  onDeclare: (entry: AssetEntry | undefined) => void;
  onStoredCount: (count: number) => void;
}) {
  const target = useBriefAssetTarget();
  const qc = useQueryClient();
  const assetsKey = dataKeys.assets.byBrief(target?.briefId ?? '');
  const rowsQuery = useQuery({
    queryKey: assetsKey,
    queryFn: () => listAssets(target!.client, target!.briefId),
    enabled: target !== null,
  });
  const rows = (rowsQuery.data ?? []).filter((row) => row.field_key === field.id && row.status === 'attached' && row.storage_path);
  const live = target?.client.mode === 'live';
  const previewKey = rows.map((row) => row.id).join(',');
  const previews = useQuery({
    queryKey: [...assetsKey, 'previews', field.id, previewKey],
    queryFn: async () => {
      const out: Record<string, string> = {};
      for (const row of rows) {
        if (!isPreviewableImage(row.mime ?? '')) continue;
        // A preview that cannot be signed is a missing thumbnail, not a failed row.
        const url = await assetPreviewUrl(target!.client, row).catch(() => null);
        if (url) out[row.id] = url;
      }
      return out;
    },
    enabled: target !== null && rows.length > 0,
    // Signed addresses live 60 s and a form stays open much longer.
    refetchInterval: live ? PREVIEW_REFRESH_MS : false,
  });
  useEffect(() => onStoredCount(rows.length), [rows.length, onStoredCount]);

  const [items, setItems] = useState<UploadItem[]>([]);
  const files = useRef<Map<string, AssetFile>>(new Map());
  const [busy, setBusy] = useState(false);
  const [removal, setRemoval] = useState<RemovalTarget | null>(null);
  const [removing, setRemoving] = useState<string | null>(null);
  const [removalError, setRemovalError] = useState<string | null>(null);
  const [pickError, setPickError] = useState<string | null>(null);

  const upload = useCallback(
    async (batch: AssetFile[]) => {
      if (!target || busy || batch.length === 0) return;
      setBusy(true);
      files.current = new Map(batch.map((file, index) => [`${index}:${file.name}`, file]));
      try {
        const run = await attachAssets(batch, {
          storedBefore: rows.length,
          attach: (file) => attachFile(target.client, target.briefId, field.id, file),
          declare: () => onDeclare({ status: 'attached' }),
          report: (next) => setItems([...next]),
        });
        setItems(run.items.filter((item) => item.phase !== 'stored'));
      } finally {
        setBusy(false);
        await qc.invalidateQueries({ queryKey: assetsKey });
      }
    },
    [target, busy, rows.length, field.id, onDeclare, qc, assetsKey],
  );

  if (!target) {
    if (!open) return null;
    return (
      <p className="text-sm text-fg-muted">
        This row is not connected to a brief, so nothing can be uploaded here. The declaration is still saved with the form.
      </p>
    );
  }
  if (rowsQuery.isError) return <p className="text-sm text-danger-text">{(rowsQuery.error as Error).message}</p>;

  const entries: FileEntry[] = [
    ...rows.map((row) => storedEntry(row, previews.data?.[row.id])),
    ...(locked ? [] : items.map((item) => ({ ...item }))),
  ];
  const declaredAttached = entry?.status === 'attached';

  const confirmRemoval = async (replacement: 'to-come' | 'build-without' | null) => {
    if (!removal?.entry.assetId) return;
    setRemoving(removal.entry.assetId);
    setRemovalError(null);
    try {
      await detachAsset(removal.entry.assetId, {
        storedBefore: rows.length,
        remove: (id) => removeAsset(target.client, id),
        replacement,
        restate: (next) =>
          onDeclare(next === 'to-come' ? { status: 'to-come', due_date: '', owner: '' } : { status: 'build-without', cm_initials: '' }),
      });
      setRemoval(null);
    } catch (err) {
      setRemovalError(err instanceof Error ? err.message : String(err));
    } finally {
      setRemoving(null);
      await qc.invalidateQueries({ queryKey: assetsKey });
    }
  };

  return (
    <div className="flex flex-col gap-2">
      {locked && rows.length > 0 && <p className="text-xs text-fg-muted">Files stored on this row</p>}
      {!locked && open && (
        <AssetDropzone
          busy={busy}
          onFiles={(batch) => void upload(batch)}
          onPick={async () => {
            setPickError(null);
            const outcome = await pickAssetFiles();
            if (outcome.ok) void upload(outcome.files);
            else if (!outcome.cancelled) setPickError(outcome.error);
          }}
        />
      )}
      {pickError && <p className="text-sm text-danger-text">{pickError}</p>}
      <AssetFileList
        entries={entries}
        locked={locked}
        removing={removing}
        onRetry={(key) => {
          const file = files.current.get(key);
          if (file) void upload([file]);
        }}
        onDismiss={(key) => setItems((old) => old.filter((item) => item.key !== key))}
        onRemove={(fileEntry) => {
          setRemovalError(null);
          setRemoval({ entry: fileEntry, last: removalEffect(rows.length) === 'restate' });
        }}
      />
      {rowsQuery.isSuccess && declaredAttached && rows.length === 0 && (
        <p className="text-sm text-warn-text">
          {locked
            ? 'This row is declared attached, and no file is stored against it in this version.'
            : 'This row says attached and nothing is stored against it. Attach the file, or change the status — the lint reads the declaration, not the folder.'}
        </p>
      )}
      {!locked && !declaredAttached && rows.length > 0 && (
        <div className="flex flex-wrap items-center gap-2 text-sm text-warn-text">
          <span>
            {rows.length === 1 ? 'One file is stored here, and the row does not say attached yet.' : `${rows.length} files are stored here, and the row does not say attached yet.`}
          </span>
          <Button size="sm" variant="secondary" onClick={() => onDeclare({ status: 'attached' })}>
            Mark this row attached
          </Button>
        </div>
      )}
      <RemoveFileDialog
        target={removal}
        label={field.label}
        busy={removing !== null}
        error={removalError}
        onCancel={() => setRemoval(null)}
        onConfirm={(replacement) => void confirmRemoval(replacement)}
      />
    </div>
  );
}

export interface AssetManifestRowProps {
  field: BriefField;
  entry: AssetEntry | undefined;
  readOnly: boolean;
  onStatus: (entry: AssetEntry | undefined) => void;
}

export function AssetManifestRow({ field, entry, readOnly, onStatus }: AssetManifestRowProps) {
  const [intent, setIntent] = useState<'attached' | null>(null);
  const [storedCount, setStoredCount] = useState(0);
  const painted = assetRowStatus(intent, entry);
  const holding = storedCount > 0;
  const choose = (value: string) => {
    if (value === 'attached') {
      // Opens the upload slot only; the declaration follows the first stored file.
      setIntent('attached');
      return;
    }
    setIntent(null);
    if (value === 'to-come') {
      onStatus(entry?.status === 'to-come' ? entry : { status: 'to-come', due_date: '', owner: '' });
    } else {
      onStatus(entry?.status === 'build-without' ? entry : { status: 'build-without', cm_initials: '' });
    }
  };
  const declare = useCallback(
    (next: AssetEntry | undefined) => {
      setIntent(null);
      onStatus(next);
    },
    [onStatus],
  );
  return (
    <div className="flex flex-col gap-3">
      <SegmentedControl
        name={partDomId(field.id, 'status')}
        locked={readOnly}
        value={painted ?? undefined}
        onValueChange={choose}
        options={[
          { value: 'attached', label: 'Attached' },
          { value: 'to-come', label: 'Coming later', disabled: holding, title: holding ? HOLDING : undefined },
          { value: 'build-without', label: 'Build without', disabled: holding, title: holding ? HOLDING : undefined },
        ]}
      />
      {painted === 'to-come' && entry?.status === 'to-come' && (
        <div className="grid gap-3 sm:grid-cols-2">
          <label className="flex flex-col gap-1 text-sm text-fg-muted">
            <span>Arriving on</span>
            <DateField
              id={partDomId(field.id, 'due_date')}
              value={entry.due_date}
              readOnly={readOnly}
              disabled={readOnly}
              onChange={(e) => onStatus({ ...entry, due_date: e.target.value })}
            />
          </label>
          <label className="flex flex-col gap-1 text-sm text-fg-muted">
            <span>Who is sending it</span>
            <TextInput
              id={partDomId(field.id, 'owner')}
              placeholder="A named person, not “the client”"
              value={entry.owner}
              readOnly={readOnly}
              disabled={readOnly}
              onChange={(e) => onStatus({ ...entry, owner: e.target.value })}
            />
          </label>
        </div>
      )}
      {painted === 'build-without' && entry?.status === 'build-without' && (
        <label className="flex flex-col gap-1 text-sm text-fg-muted">
          <span>Your initials</span>
          <TextInput
            id={partDomId(field.id, 'cm_initials')}
            placeholder="CM"
            maxLength={6}
            value={entry.cm_initials}
            readOnly={readOnly}
            disabled={readOnly}
            onChange={(e) => onStatus({ ...entry, cm_initials: e.target.value })}
          />
          <span>Building without this is an accepted loss, not a gap — initialling it is what makes it a decision somebody made.</span>
        </label>
      )}
      <AssetUpload field={field} entry={entry} open={painted === 'attached'} locked={readOnly} onDeclare={declare} onStoredCount={setStoredCount} />
    </div>
  );
}
