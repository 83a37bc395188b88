// Whether an interview can be started on this machine: the desktop shell and
// a working `claude`, probed once and held for five minutes machine-wide.
import { useQuery } from '@tanstack/react-query';
import { platform } from '@/lib/platform';
import { isDesktopShell } from '@/lib/shell';
import { interviewPreflight } from './bridge';

export const INTERVIEW_PREFLIGHT_KEY = ['interview-preflight'] as const;
export const INTERVIEW_PREFLIGHT_FRESH_MS = 300_000;

export interface InterviewAvailability {
  /** A sentence, or null when an interview can be started. */
  readonly blockedBecause: string | null;
  readonly checking: boolean;
}

export type UnavailableReason = 'no-desktop' | 'no-claude';

export function unavailableSentence(reason: UnavailableReason, windows: boolean = platform() === 'windows'): string {
  if (reason === 'no-desktop')
    return 'Drafting with Claude needs the Tolvaran Plim desktop app — a browser tab cannot start a session on your machine.';
  return (
    'Claude Code isn’t installed on this machine — install it and sign in, then try again.' +
    (windows
      ? ' On Windows the installer puts claude.cmd on your PATH; open a terminal, run claude once to sign in, then reopen Tolvaran Plim.'
      : ' Once it is installed, run claude once in a terminal to sign in, then reopen Tolvaran Plim.')
  );
}

/** The preflight's "claude" row when it passed, else null. */
export function passedClaudeRow(rows: readonly { key: string; ok: boolean; detail: string }[] | null | undefined) {
  const row = rows?.find((candidate) => candidate.key === 'claude');
  return row && row.ok ? row : null;
}

export function useInterviewAvailability(enabled: boolean): InterviewAvailability {
  const inShell = isDesktopShell();
  const probe = useQuery({
    queryKey: INTERVIEW_PREFLIGHT_KEY,
    queryFn: interviewPreflight,
    enabled: inShell && enabled,
    staleTime: INTERVIEW_PREFLIGHT_FRESH_MS,
    retry: false,
  });
  if (!inShell) return { blockedBecause: unavailableSentence('no-desktop'), checking: false };
  if (!enabled) return { blockedBecause: null, checking: false };
  if (probe.isPending) return { blockedBecause: null, checking: true };
  if (probe.isError || !passedClaudeRow(probe.data)) return { blockedBecause: unavailableSentence('no-claude'), checking: false };
  return { blockedBecause: null, checking: false };
}
