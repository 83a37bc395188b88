// The repository tab's presentational pieces: pure over their props.
import type { ReactNode } from 'react';
import { Panel } from '@/components/layout/Panel';
import { Badge } from '@/components/ui/Badge';
import { Button } from '@/components/ui/Button';
import { Checkbox } from '@/components/ui/Checkbox';
import { Spinner } from '@/components/ui/Spinner';
import { TextArea } from '@/components/ui/TextArea';
import { Tooltip } from '@/components/ui/Tooltip';
import type { Tone } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { describeGitError } from './errors';
import type { BranchRow, ChangeKind, GitError, GitStatus, ProcLine, StatusEntry } from './wire';

export type RunKind = 'push' | 'pull';

export const CHANGE_KINDS: Readonly<Record<ChangeKind, { label: string; tone: Tone }>> = {
  MODIFIED: { label: 'Modified', tone: 'warn' },
  ADDED: { label: 'Added', tone: 'ok' },
  DELETED: { label: 'Deleted', tone: 'danger' },
  RENAMED: { label: 'Renamed', tone: 'neutral' },
  COPIED: { label: 'Copied', tone: 'neutral' },
  TYPE_CHANGED: { label: 'Type', tone: 'warn' },
  UNTRACKED: { label: 'New', tone: 'ok' },
  UNMERGED: { label: 'Conflict', tone: 'danger' },
};

/** A file that commits in full rather than as a line diff. */
export const isNewFile = (kind: ChangeKind) => kind === 'UNTRACKED' || kind === 'ADDED';

/**
 * What tells one path from another: its text, or for a name git gave as bytes
 * that are not UTF-8, a NUL (which no path holds) and those bytes in base64,
 * since two such names can show as the same text.
 */
export function pathKey(path: string, bytes?: string): string {
  return bytes === undefined ? path : `\u0000${bytes}`;
}

/** The entry's own key (`source`: its rename's or copy's source), none for a source it lacks. */
export function entryKey(e: StatusEntry, source = false): string | null {
  if (!source) return pathKey(e.path, e.pathBytes);
  return e.origPath === null ? null : pathKey(e.origPath, e.origPathBytes);
}

/** Unique path keys of the entries, in their first order. */
export function uniquePaths(entries: readonly StatusEntry[]): string[] {
  return [...new Set(entries.map((e) => entryKey(e) as string))];
}

/** The text a key shows: its name as the status showed it. */
export function pathLabel(key: string, entries: readonly StatusEntry[]): string {
  for (const e of entries) {
    if (entryKey(e) === key) return e.path;
    if (entryKey(e, true) === key && e.origPath !== null) return e.origPath;
  }
  return key;
}

/** Keys split into the texts and the byte names (base64) the commit takes. */
export function commitNames(keys: readonly string[]): { paths: string[]; pathBytes: string[] } {
  const paths: string[] = [];
  const pathBytes: string[] = [];
  for (const k of keys) (k.startsWith('\u0000') ? pathBytes : paths).push(k.startsWith('\u0000') ? k.slice(1) : k);
  return { paths, pathBytes };
}

export function RepoFrame({ bound, children }: { bound: boolean; children: ReactNode }) {
  return (
    <Panel id="project-repository" title="Repository" meta={bound ? 'git' : 'machine-local'}>
      {children}
    </Panel>
  );
}

export function Waiting({ text }: { text: string }) {
  return (
    <p className="flex items-center gap-2 text-sm text-fg-muted">
      <Spinner size={14} />
      {text}
    </p>
  );
}

export function RefusalNote({ error }: { error: GitError }) {
  const note = describeGitError(error);
  return (
    <div role="alert" className="flex flex-col items-start gap-1 text-sm">
      <Badge tone="danger">{note.code}</Badge>
      <p className="text-fg">{note.detail}</p>
    </div>
  );
}

export function NotDesktopNote() {
  return (
    <div className="flex flex-col gap-1 text-sm">
      <p className="font-medium text-fg">Needs the desktop app</p>
      <p className="text-fg-muted">
        The Repository tab drives git on your disk — binding a clone, showing what changed, pushing and pulling. A browser
        dev session has no filesystem access at all, so it cannot reach the clone. Run the packaged app to work with this
        project's repository.
      </p>
    </div>
  );
}

export interface UnboundViewProps {
  error: GitError | null;
  canWrite: boolean;
  busy: boolean;
  onChoose: () => void;
}

export function UnboundView({ error, canWrite, busy, onChoose }: UnboundViewProps) {
  return (
    <div className="flex flex-col items-start gap-3">
      <p className="font-medium text-fg">No clone bound</p>
      <p className="text-sm text-fg-muted">
        Point this project at the folder that holds its clone on this machine. The app checks that the folder's origin
        matches this project's repository before it remembers it — the binding stays on your machine, never in the
        workspace.
      </p>
      {canWrite ? null : <p className="text-sm text-fg-muted">You can read where this repo stands once it is bound.</p>}
      <Button variant="secondary" size="sm" loading={busy} disabled={busy} onClick={onChoose}>
        Choose the clone folder
      </Button>
      {error ? <RefusalNote error={error} /> : null}
    </div>
  );
}

export function trackingText(status: GitStatus): string {
  if (!status.upstream) return 'no upstream';
  const parts: string[] = [];
  if (status.ahead > 0) parts.push(`↑${status.ahead}`);
  if (status.behind > 0) parts.push(`↓${status.behind}`);
  return parts.join(' ');
}

/** The sentence the native side adds to a refused switch, for the same filters. */
export function filtersSwitchedOffSentence(names: readonly string[]): string {
  const quoted = names.map((n) => JSON.stringify(n));
  const listed = quoted.length === 1 ? quoted[0] : `${quoted.slice(0, -1).join(', ')} and ${quoted[quoted.length - 1]}`;
  const one = names.length === 1;
  return (
    `This app switched off the filter${one ? '' : 's'} ${listed}, which this repository's own configuration ` +
    `defines, so files ${one ? 'it' : 'they'} would clean can show as changed.`
  );
}

export interface StatusHeaderProps {
  status: GitStatus;
  root: string;
  onUnbind: () => void;
}

export function StatusHeader({ status, root, onUnbind }: StatusHeaderProps) {
  const tracking = trackingText(status);
  const filtersOff = status.filtersSwitchedOff ?? [];
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-center gap-2">
        <Badge tone="neutral" variant="outline">
          {status.branch ?? 'detached'}
        </Badge>
        {status.clean ? <Badge tone="ok">Clean</Badge> : <Badge tone="warn">Dirty</Badge>}
        {tracking ? <span className="font-mono text-xs text-fg-muted">{tracking}</span> : null}
        <span className="ms-auto flex min-w-0 items-center gap-2">
          <Tooltip content={root}>
            <span tabIndex={0} className="max-w-72 truncate font-mono text-xs text-fg-muted">
              {root}
            </span>
          </Tooltip>
          <Button variant="ghost" size="sm" onClick={onUnbind}>
            Unbind
          </Button>
        </span>
      </div>
      {filtersOff.length > 0 ? (
        <p role="note" className="text-xs text-warn-text">
          {filtersSwitchedOffSentence(filtersOff)}
        </p>
      ) : null}
    </div>
  );
}

export interface RunLogProps {
  kind: RunKind;
  lines: readonly ProcLine[];
  onCancel: () => void;
}

export function RunLog({ kind, lines, onCancel }: RunLogProps) {
  return (
    <div className="flex flex-col gap-2" data-testid="run-log">
      <div className="flex items-center gap-2 text-sm">
        <Spinner size={14} />
        <span className="text-fg">{kind === 'push' ? 'Pushing…' : 'Pulling…'}</span>
        <Button variant="secondary" size="sm" onClick={onCancel}>
          Cancel
        </Button>
      </div>
      <div
        aria-live="polite"
        className="max-h-48 overflow-auto rounded-md border border-line bg-bg-sunken p-2 font-mono text-xs leading-5"
      >
        {lines.length === 0 ? (
          <div className="text-fg-muted">Starting…</div>
        ) : (
          lines.map((l) => (
            <div key={l.seq} className={cn('whitespace-pre-wrap', l.stream === 'stderr' ? 'text-warn-text' : 'text-fg')}>
              {l.text === '' ? ' ' : l.text}
            </div>
          ))
        )}
      </div>
    </div>
  );
}

export interface ChangedFilesProps {
  entries: readonly StatusEntry[];
  /** The selected path's key (see pathKey). */
  selected: string | null;
  onSelect: (entry: StatusEntry) => void;
}

export function ChangedFiles({ entries, selected, onSelect }: ChangedFilesProps) {
  return (
    <section className="flex flex-col gap-2" aria-label="Changed files">
      <h4 className="text-sm font-medium text-fg">Changed files</h4>
      {entries.length === 0 ? (
        <p className="text-sm text-fg-muted">Nothing has changed since the last commit.</p>
      ) : (
        <ul className="flex flex-col">
          {entries.map((e, i) => {
            const kind = CHANGE_KINDS[e.kind] ?? { label: e.kind, tone: 'neutral' as Tone };
            const moved = (e.kind === 'RENAMED' || e.kind === 'COPIED') && e.origPath;
            return (
              <li key={`${e.path}:${e.staged}:${i}`}>
                <button
                  type="button"
                  aria-current={selected === entryKey(e) ? 'true' : undefined}
                  onClick={() => onSelect(e)}
                  className={cn(
                    'flex w-full items-center gap-2 rounded-md px-2 py-1 text-start text-sm hover:bg-bg-hover',
                    selected === entryKey(e) && 'bg-bg-active',
                  )}
                >
                  <Badge tone={kind.tone}>{kind.label}</Badge>
                  <span className="min-w-0 truncate font-mono text-xs text-fg">
                    {moved ? `${e.origPath} → ` : ''}
                    {e.path}
                  </span>
                  {e.staged ? <span className="ms-auto text-xs text-fg-muted">staged</span> : null}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

export interface CommitBoxProps {
  /** Path keys (see pathKey). */
  paths: readonly string[];
  /** The text each key shows; the key itself when not given. */
  labelOf?: (key: string) => string;
  ticked: readonly string[];
  message: string;
  allowed: boolean;
  busy: boolean;
  error: GitError | null;
  onMessage: (text: string) => void;
  onToggle: (path: string) => void;
  onCommit: () => void;
}

export function commitLabel(n: number): string {
  if (n === 0) return 'Commit';
  return `Commit ${n} ${n === 1 ? 'file' : 'files'}`;
}

export function CommitBox({ paths, labelOf = (k) => k, ticked, message, allowed, busy, error, onMessage, onToggle, onCommit }: CommitBoxProps) {
  if (paths.length === 0) return null;
  return (
    <section className="flex flex-col gap-2" aria-label="Commit">
      <h4 className="text-sm font-medium text-fg">Commit</h4>
      <TextArea
        rows={3}
        aria-label="Commit message"
        placeholder="Commit message"
        value={message}
        onChange={(e) => onMessage(e.target.value)}
      />
      <div className="flex flex-col gap-1">
        {paths.map((p) => (
          <Checkbox key={p} checked={ticked.includes(p)} onChange={() => onToggle(p)}>
            <span className="font-mono text-xs">{labelOf(p)}</span>
          </Checkbox>
        ))}
      </div>
      {error ? <RefusalNote error={error} /> : null}
      <div>
        <Button variant="primary" size="sm" disabled={!allowed} loading={busy} onClick={onCommit}>
          {commitLabel(ticked.length)}
        </Button>
      </div>
    </section>
  );
}

export interface RemoteBlockProps {
  running: RunKind | null;
  onPush: () => void;
  onPull: () => void;
  onOpenPr: () => void;
}

export function RemoteBlock({ running, onPush, onPull, onOpenPr }: RemoteBlockProps) {
  const active = running !== null;
  return (
    <section className="flex flex-col gap-2" aria-label="Remote">
      <h4 className="text-sm font-medium text-fg">Remote</h4>
      <div className="flex flex-wrap gap-2">
        <Button variant="secondary" size="sm" disabled={active} loading={running === 'push'} onClick={onPush}>
          Push
        </Button>
        <Button variant="secondary" size="sm" disabled={active} loading={running === 'pull'} onClick={onPull}>
          Pull
        </Button>
        <Button variant="ghost" size="sm" disabled={active} onClick={onOpenPr}>
          Open PR
        </Button>
      </div>
    </section>
  );
}

export interface BranchesBlockProps {
  branches: readonly BranchRow[];
  disabled: boolean;
  error: GitError | null;
  onSwitch: (name: string) => void;
}

export function BranchesBlock({ branches, disabled, error, onSwitch }: BranchesBlockProps) {
  return (
    <section className="flex flex-col gap-2" aria-label="Branches">
      <h4 className="text-sm font-medium text-fg">Branches</h4>
      <div className="flex flex-wrap gap-2">
        {branches.map((b) => (
          <Button
            key={b.name}
            variant={b.current ? 'primary' : 'secondary'}
            size="sm"
            aria-current={b.current ? 'true' : undefined}
            disabled={disabled || b.current}
            onClick={() => onSwitch(b.name)}
          >
            {b.current ? `${b.name} (current)` : b.name}
          </Button>
        ))}
      </div>
      {error ? <RefusalNote error={error} /> : null}
    </section>
  );
}
