// The bridge to the native invitation command, and its demo stand-in. It
// never throws; an invitation outcome is a note on a sent agreement, never a
// failure of the send.
import { isDesktopShell } from '@/lib/shell/bridge';
import { commandRecord, thrownText } from '@/lib/shell/errorText';
import { SIGNING_ORIGIN } from './links';

export const NOTIFY_AGREEMENT_COMMAND = 'notify_agreement';

export const NOTIFY_OUTCOMES = [
  'SENT',
  'SKIPPED_PHONE',
  'NOT_FOUND',
  'RATE_LIMITED',
  'SEND_UNAVAILABLE',
  'SEND_FAILED',
  'BAD_REQUEST',
  'SERVER_ERROR',
  'UNKNOWN',
] as const;
export type NotifyOutcome = (typeof NOTIFY_OUTCOMES)[number];

export type NotifyErrorCode = 'BAD_ORIGIN' | 'BAD_TOKEN' | 'NETWORK' | 'BAD_RESPONSE' | 'INTERNAL' | 'NOT_DESKTOP' | 'IPC_FAILED';

export interface NotifyReport {
  readonly outcome: string;
  readonly maskedContact: string | null;
}

export interface NotifyError {
  readonly code: NotifyErrorCode | string;
  readonly message: string;
}

export type NotifyResult = { ok: true; report: NotifyReport } | { ok: false; error: NotifyError };

export const NOT_DESKTOP_NOTIFY: NotifyError = {
  code: 'NOT_DESKTOP',
  message: 'Emailing the invitation is a call the desktop app makes outside the webview, and a browser dev session cannot make it.',
};

const UNREADABLE_REPORT: NotifyError = {
  code: 'BAD_RESPONSE',
  message: 'The invitation step answered in a shape this build does not understand, so what happened to the email is unknown.',
};

export function readNotifyReport(value: unknown): NotifyReport | null {
  if (value == null || typeof value !== 'object') return null;
  const { outcome, maskedContact } = value as Record<string, unknown>;
  if (typeof outcome !== 'string') return null;
  return { outcome, maskedContact: typeof maskedContact === 'string' && maskedContact !== '' ? maskedContact : null };
}

export function toNotifyError(thrown: unknown): NotifyError {
  return (
    commandRecord(thrown) ?? {
      code: 'IPC_FAILED',
      message: `The invitation could not be sent, and the failure did not say why: ${thrownText(thrown)}`,
    }
  );
}

export async function notifyAgreement(token: string): Promise<NotifyResult> {
  if (!isDesktopShell()) return { ok: false, error: NOT_DESKTOP_NOTIFY };
  try {
    const { invoke } = await import('@/lib/shell/bridge');
    const report = readNotifyReport(await invoke(NOTIFY_AGREEMENT_COMMAND, { origin: SIGNING_ORIGIN, token }));
    return report === null ? { ok: false, error: UNREADABLE_REPORT } : { ok: true, report };
  } catch (thrown) {
    return { ok: false, error: toNotifyError(thrown) };
  }
}

const EMAIL_SHAPE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function contactIsEmail(contact: string): boolean {
  return EMAIL_SHAPE.test(contact.trim());
}

export function maskContact(contact: string): string {
  const trimmed = contact.trim();
  if (contactIsEmail(trimmed)) return `${trimmed[0]}•••${trimmed.slice(trimmed.indexOf('@'))}`;
  return `•••••${trimmed.replace(/\D/g, '').slice(-4)}`;
}

/** Demo mode has no endpoint: an address reads as emailed, anything else as a phone. Nothing is sent. */
export function demoNotify(contact: string): NotifyResult {
  if (contact.trim() === '') return { ok: true, report: { outcome: 'SKIPPED_PHONE', maskedContact: null } };
  const outcome = contactIsEmail(contact) ? 'SENT' : 'SKIPPED_PHONE';
  return { ok: true, report: { outcome, maskedContact: maskContact(contact) } };
}
