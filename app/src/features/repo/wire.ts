// Typed bridges of the git and GitHub commands. None of them throws: every
// outcome is a Result, and outside the desktop shell each answers its
// family's not-desktop record without calling anything.
import { invoke, isDesktopShell, listen, type UnlistenFn } from '@/lib/shell';

export type Result<T, E> = { ok: true; value: T } | { ok: false; error: E };

// ---- git ----

/** A plain string, so a code added on the native side arrives intact. */
export type GitErrorCode = string;

export interface GitError {
  code: GitErrorCode;
  message: string;
  exitCode?: number;
}

export type GitResult<T> = Result<T, GitError>;

export interface GitEnvCheck {
  found: boolean;
  version: string | null;
  banner: string | null;
}

export interface GitBind {
  root: string;
  currentBranch: string | null;
  originUrl: string | null;
}

export type ChangeKind = 'MODIFIED' | 'ADDED' | 'DELETED' | 'RENAMED' | 'COPIED' | 'TYPE_CHANGED' | 'UNTRACKED' | 'UNMERGED';

export interface StatusEntry {
  path: string;
  origPath: string | null;
  staged: boolean;
  kind: ChangeKind;
  /** Where git gave the name as bytes that are not UTF-8: those bytes in base64 (`path` shows them lossily). */
  pathBytes?: string;
  origPathBytes?: string;
}

export interface GitStatus {
  branch: string | null;
  upstream: string | null;
  ahead: number;
  behind: number;
  clean: boolean;
  entries: StatusEntry[];
  /** The filters the repository's own configuration defines that this look ran without; absent when none. */
  filtersSwitchedOff?: string[];
}

export interface GitDiff {
  text: string;
  truncated: boolean;
  binary: boolean;
}

export interface GitCommitResult {
  sha: string;
  files: number;
}

export interface BranchRow {
  name: string;
  upstream: string | null;
  current: boolean;
}

export interface GitBranches {
  current: string | null;
  branches: BranchRow[];
}

export interface ProcLine {
  seq: number;
  stream: 'stdout' | 'stderr';
  text: string;
}

export interface GitPushResult {
  branch: string;
  setUpstream: boolean;
}

export interface GitCloneResult {
  root: string;
}

export const GIT_COMMANDS = [
  'git_env_check',
  'git_bind_check',
  'git_status',
  'git_diff',
  'git_commit',
  'git_branches',
  'git_switch',
  'git_push',
  'git_pull',
  'git_clone',
  'git_cancel',
  'git_pr_url',
] as const;

/** The codes the section words itself, in the native order: for messages, never for validation. */
export const GIT_ERROR_CODES = [
  'GIT_NOT_FOUND',
  'NOT_A_REPO',
  'INSIDE_PLIM_REPO',
  'REMOTE_MISMATCH',
  'DIRTY_WORKTREE',
  'MERGE_CONFLICT',
  'AUTH_FAILED',
  'NETWORK',
  'DIFF_TOO_LARGE',
  'EMPTY_COMMIT',
  'NO_REMOTE',
  'DETACHED_HEAD',
  'NOT_GITHUB',
  'DEST_EXISTS',
  'PARSE_FAILED',
] as const;

export const NOT_DESKTOP_GIT: GitError = {
  code: 'NOT_DESKTOP',
  message:
    'The Repository tab drives git on your disk, which a browser dev session cannot reach. Run the desktop app to bind this project to its clone.',
};

/** What an error says about itself: its message, the string, or the value as JSON. */
function describeRejection(err: unknown): string {
  if (err instanceof Error) return err.message;
  if (typeof err === 'string') return err;
  if (err != null && typeof err === 'object' && typeof (err as { message?: unknown }).message === 'string')
    return (err as { message: string }).message;
  try {
    return JSON.stringify(err) ?? String(err);
  } catch {
    return String(err);
  }
}

function codedRecord(err: unknown): { code: string; message: string; exitCode?: unknown } | null {
  if (err == null || typeof err !== 'object' || err instanceof Error) return null;
  const record = err as { code?: unknown; message?: unknown; exitCode?: unknown };
  if (typeof record.code !== 'string') return null;
  return { code: record.code, message: typeof record.message === 'string' ? record.message : record.code, exitCode: record.exitCode };
}

export function toGitError(err: unknown): GitError {
  const record = codedRecord(err);
  if (record)
    return {
      code: record.code,
      message: record.message,
      ...(typeof record.exitCode === 'number' ? { exitCode: record.exitCode } : {}),
    };
  return { code: 'IPC_FAILED', message: `git failed before it could say why: ${describeRejection(err)}` };
}

async function callGit<T>(command: (typeof GIT_COMMANDS)[number], args: Record<string, unknown> = {}): Promise<GitResult<T>> {
  if (!isDesktopShell()) return { ok: false, error: NOT_DESKTOP_GIT };
  try {
    return { ok: true, value: await invoke<T>(command, args) };
  } catch (err) {
    return { ok: false, error: toGitError(err) };
  }
}

export const gitEnvCheck = () => callGit<GitEnvCheck>('git_env_check');

export function gitBindCheck(path: string, expectedRemoteUrl: string | null | undefined) {
  const args: Record<string, unknown> = { path };
  if (expectedRemoteUrl != null && expectedRemoteUrl !== '') args.expectedRemoteUrl = expectedRemoteUrl;
  return callGit<GitBind>('git_bind_check', args);
}

export const gitStatus = (path: string) => callGit<GitStatus>('git_status', { path });
/** A name the status gave as bytes goes back as those bytes (base64), beside its lossy text. */
export interface NameBytes {
  fileBytes?: string;
  origPathBytes?: string;
}

/** `origPath`: a staged rename's or copy's source, so that the diff shows the rename. */
export function gitDiff(path: string, file: string, staged: boolean, origPath?: string | null, bytes: NameBytes = {}) {
  const args: Record<string, unknown> = { path, file, staged };
  if (origPath) args.origPath = origPath;
  if (bytes.fileBytes !== undefined) args.fileBytes = bytes.fileBytes;
  if (origPath && bytes.origPathBytes !== undefined) args.origPathBytes = bytes.origPathBytes;
  return callGit<GitDiff>('git_diff', args);
}
/** `pathBytes`: more paths, each a name the status gave as bytes (base64). */
export function gitCommit(path: string, message: string, paths: readonly string[], pathBytes: readonly string[] = []) {
  const args: Record<string, unknown> = { path, message, paths: [...paths] };
  if (pathBytes.length > 0) args.pathBytes = [...pathBytes];
  return callGit<GitCommitResult>('git_commit', args);
}
export const gitBranches = (path: string) => callGit<GitBranches>('git_branches', { path });

export async function gitSwitch(path: string, branch: string, create: boolean): Promise<GitResult<null>> {
  const result = await callGit<unknown>('git_switch', { path, branch, create });
  return result.ok ? { ok: true, value: null } : result;
}

export const gitPrUrl = (path: string) => callGit<string>('git_pr_url', { path });

/** False outside the shell and on any rejection; else whether a run had that id. */
export async function gitCancel(runId: string): Promise<boolean> {
  if (!isDesktopShell()) return false;
  try {
    return (await invoke<boolean>('git_cancel', { runId })) === true;
  } catch {
    return false;
  }
}

export const gitLineEvent = (runId: string) => `git://line/${runId}`;

export type LineSink = (line: ProcLine) => void;

/** Subscribes to the run's lines first, then invokes; the subscription is released whatever the outcome. */
async function streamed<T>(
  command: 'git_push' | 'git_pull' | 'git_clone',
  args: Record<string, unknown> & { runId: string },
  sink: LineSink,
): Promise<GitResult<T>> {
  if (!isDesktopShell()) return { ok: false, error: NOT_DESKTOP_GIT };
  let unlisten: UnlistenFn | null = null;
  try {
    unlisten = await listen<ProcLine>(gitLineEvent(args.runId), sink);
    return { ok: true, value: await invoke<T>(command, args) };
  } catch (err) {
    return { ok: false, error: toGitError(err) };
  } finally {
    unlisten?.();
  }
}

export const gitPush = (path: string, runId: string, sink: LineSink) =>
  streamed<GitPushResult>('git_push', { path, runId }, sink);

export async function gitPull(path: string, runId: string, sink: LineSink): Promise<GitResult<null>> {
  const result = await streamed<unknown>('git_pull', { path, runId }, sink);
  return result.ok ? { ok: true, value: null } : result;
}

/** `parentPick` is the id of the folder dialog's pick (`pickFolder`) to clone into, never a path. */
export const gitClone = (url: string, parentPick: string, dirName: string, runId: string, sink: LineSink) =>
  streamed<GitCloneResult>('git_clone', { url, parentDir: parentPick, dirName, runId }, sink);

/** "run-" and a random UUID; without one, random base 36 and the time in base 36. */
export function newRunId(): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  if (uuid) return `run-${uuid}`;
  return `run-${Math.random().toString(36).slice(2)}${Date.now().toString(36)}`;
}

// ---- GitHub ----

export const GITHUB_COMMANDS = [
  'github_device_start',
  'github_device_poll',
  'github_identity',
  'github_identity_verify',
  'github_disconnect',
] as const;

export const GITHUB_ERROR_CODES = [
  'NOT_CONFIGURED',
  'NETWORK',
  'BAD_RESPONSE',
  'DENIED',
  'EXPIRED',
  'NO_FLOW',
  'KEYCHAIN',
  'STORE_UNREADABLE',
  'UNAUTHORIZED',
  'RATE_LIMITED',
  'INTERNAL',
] as const;

export type GithubErrorCode = (typeof GITHUB_ERROR_CODES)[number] | 'NOT_DESKTOP' | 'IPC_FAILED';

export interface GithubError {
  code: GithubErrorCode;
  message: string;
}

export type GithubResult<T> = Result<T, GithubError>;

export interface DeviceStart {
  flowId: string;
  userCode: string;
  verificationUri: string;
  intervalSeconds: number;
  expiresInSeconds: number;
}

export interface GithubIdentity {
  login: string;
  avatarUrl: string;
  scopes: string[];
  verified: boolean;
}

export type DevicePoll =
  | { state: 'PENDING' }
  | { state: 'SLOW_DOWN'; intervalSeconds: number }
  | { state: 'CONNECTED'; identity: GithubIdentity };

export const NOT_DESKTOP_GITHUB: GithubError = {
  code: 'NOT_DESKTOP',
  message:
    'GitHub sign-in runs in the desktop app, which holds the token in the OS keychain. This is a browser dev session — run the packaged app to connect.',
};

export function toGithubError(err: unknown): GithubError {
  const record = codedRecord(err);
  // The code is kept verbatim, as the native side sent it.
  if (record) return { code: record.code as GithubErrorCode, message: record.message };
  return { code: 'IPC_FAILED', message: `GitHub sign-in failed before it could say why: ${describeRejection(err)}` };
}

async function callGithub<T>(command: (typeof GITHUB_COMMANDS)[number], args: Record<string, unknown> = {}): Promise<GithubResult<T>> {
  if (!isDesktopShell()) return { ok: false, error: NOT_DESKTOP_GITHUB };
  try {
    return { ok: true, value: await invoke<T>(command, args) };
  } catch (err) {
    return { ok: false, error: toGithubError(err) };
  }
}

export const githubDeviceStart = () => callGithub<DeviceStart>('github_device_start');
export const githubDevicePoll = (flowId: string) => callGithub<DevicePoll>('github_device_poll', { flowId });
export const githubIdentity = () => callGithub<GithubIdentity | null>('github_identity');
export const githubIdentityVerify = () => callGithub<GithubIdentity | null>('github_identity_verify');
export const githubDisconnect = () => callGithub<null>('github_disconnect');
