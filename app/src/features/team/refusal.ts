// A refused profile write, read the same way whether the demo store's
// prediction or the backend's trigger refused it: both put the trigger's
// token at the head of the message.
import { DataRefusal, DB_TRIGGER_MESSAGES, parseTriggerRefusal, raisedMessage, type DbTriggerRefusal } from '@/lib/data';

export interface TeamRefusal {
  /** The trigger's token, or null for an ordinary failure. */
  readonly token: DbTriggerRefusal | null;
  /** What was refused, one sentence. */
  readonly body: string;
  /** What would have to change, or null. */
  readonly hint: string | null;
}

export const UNSAID_REFUSAL = 'The write was refused, and the failure did not say why.';

export const REFUSAL_CLOSING: Readonly<Record<'LAST_ACTIVE_OWNER' | 'PROFILE_PRIVILEGED_COLUMN' | 'other', string>> = {
  LAST_ACTIVE_OWNER:
    'The lockout guard: a workspace that demotes its only active owner has no way back in. Make somebody else an active owner, then retry.',
  PROFILE_PRIVILEGED_COLUMN:
    'Roles and activation are owner-only writes — migration 0004 enforces it on every path, whatever this screen shows.',
  other: 'Refused before anything changed. The UI predicts; the database decides.',
};

/** The database's own sentence wins over the table's: it knows names and ids the client does not. */
export function describeTeamRefusal(error: unknown): TeamRefusal {
  const token = parseTriggerRefusal(error);
  const message = raisedMessage(error);
  const hint = error instanceof DataRefusal ? error.hint : null;
  if (token !== null) {
    const said = message?.slice(token.length + 1).trim() ?? '';
    return { token, body: said !== '' ? said : DB_TRIGGER_MESSAGES[token], hint };
  }
  return { token: null, body: message && message.trim() !== '' ? message : UNSAID_REFUSAL, hint };
}

export function refusalClosing(token: DbTriggerRefusal | null): string {
  if (token === 'LAST_ACTIVE_OWNER' || token === 'PROFILE_PRIVILEGED_COLUMN') return REFUSAL_CLOSING[token];
  return REFUSAL_CLOSING.other;
}
