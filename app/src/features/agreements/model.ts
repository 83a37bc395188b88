// The pure rules the agreement screens print: the contact prefill, the start
// check, the invitation notes, the WhatsApp message and the one classifier
// every refusal is read through.
import { describeBytes, type AgreementBundle, type AgreementDocumentRow, type AgreementDraftInput, type AgreementEventKind, type AgreementLanguage, type AgreementRow } from '@/lib/data/agreements';
import { AGREEMENT_MESSAGES, isDataRefusal, parseAgreementRefusal } from '@/lib/data/errors';
import { safeParseBriefData } from '@/lib/brief/data';
import { AGREEMENT_PDF_MAX_BYTES, type AgreementPdfError } from '@/lib/agreement/pdf';
import { signingLink } from '@/lib/agreement/links';
import { HOUSE_MONTHS, houseDateTime, NO_VALUE } from '@/lib/format';
import type { NotifyResult } from '@/lib/agreement/notify';

export interface AgreementFailure {
  readonly code: string | null;
  readonly message: string;
  readonly hint: string | null;
}

export interface NotifyNotice {
  readonly tone: 'ok' | 'muted' | 'warn';
  readonly message: string;
}

export interface InvitationTarget {
  readonly token: string;
  readonly contact: string;
}

export interface StartCheck {
  readonly input: AgreementDraftInput | null;
  readonly problem: string | null;
}

export const LANGUAGE_CONTROL_LABEL = 'Signing-page language';
export const LANGUAGE_CONTROL_HINT =
  'What the client reads around the document — buttons, prompts, the one-time-code message. Not the contract: that speaks whatever language the PDF is written in.';
export const LANGUAGE_FROZEN_HINT =
  'Frozen when this was sent, with the rest of the content — the page the client opened does not change language underneath them.';
export const SEND_NEEDS_DOCUMENT =
  'There is no contract attached to this draft, so there is nothing to send and nothing to hash. Choose the exported PDF first.';
export const SEND_NEEDS_STUDIO_SIGNATURE =
  'This agreement has no signature from the studio. Sign it as Tolvaran above — a name and a drawn signature — and Send opens.';
export const SEND_AWAITS_OWNER_SIGNATURE =
  'This agreement is waiting for the owner’s signature. Everything else is ready; Send opens as soon as they have signed it.';
export const STUDIO_SIGNATURE_EMPTY =
  'Nobody has signed this for Tolvaran yet. An agreement leaves the studio signed by both parties or it does not leave.';
export const STUDIO_SIGNATURE_HINT =
  'Frozen when this is sent, with the document and its hash. A new version is a different document, so the owner signs each one — that is the point, not a nuisance.';
export const STUDIO_SIGNATURE_PENDING =
  'Every agreement leaves the studio signed by both parties. The owner signs this draft here — a name and a drawn signature — and Send opens for you as soon as they have.';

/** The signed brief's primary-contact channel, or an empty text. */
export function contactPrefill(brief: { readonly data: unknown } | null): string {
  if (brief === null) return '';
  const parsed = safeParseBriefData(brief.data);
  if (!parsed.ok) return '';
  const contact = parsed.data.values['client.primary_contact'] as { channel?: unknown } | undefined;
  return typeof contact?.channel === 'string' ? contact.channel : '';
}

export function checkNewAgreement(contact: string, language: AgreementLanguage = 'he'): StartCheck {
  if (contact.trim() === '') return { input: null, problem: 'The contact is where the one-time signing code goes — phone or email.' };
  return { input: { clientContact: contact.trim(), language }, problem: null };
}

export function describeDocument(document: AgreementDocumentRow): string {
  return `${document.filename} · ${describeBytes(document.byte_size)} · PDF`;
}

export function whatsappMessage(agreement: Pick<AgreementRow, 'client_name' | 'project_name' | 'token'>): string {
  return [
    `שלום ${agreement.client_name},`,
    `מצורף קישור לחתימה דיגיטלית על הסכם ההתקשרות עם Tolvaran עבור ${agreement.project_name}.`,
    signingLink(agreement.token),
  ].join('\n');
}

/** Whom to invite after a write: only a row that is out with the client and carries a link. */
export function invitationAfter(row: AgreementRow | null): InvitationTarget | null {
  if (row === null) return null;
  if (row.status !== 'sent' && row.status !== 'viewed') return null;
  if (row.token.trim() === '') return null;
  return { token: row.token, contact: row.client_contact };
}

const REFRAIN = 'The agreement is sent and the link is live — copy it and send it to the client by hand.';

export function describeNotifyResult(result: NotifyResult | null): NotifyNotice | null {
  if (result === null) return null;
  if (!result.ok) {
    return { tone: result.error.code === 'NOT_DESKTOP' ? 'muted' : 'warn', message: `${result.error.message} ${REFRAIN}` };
  }
  const { outcome, maskedContact } = result.report;
  switch (outcome) {
    case 'SENT':
      return { tone: 'ok', message: `Invitation emailed to ${maskedContact ?? 'the contact on this agreement'}.` };
    case 'SKIPPED_PHONE':
      return {
        tone: 'muted',
        message: `The contact on this agreement is a phone number${maskedContact === null ? '' : ` (${maskedContact})`}, so there is no address to email. The ready-to-paste WhatsApp message below is how this client gets their link.`,
      };
    case 'RATE_LIMITED':
      return { tone: 'warn', message: `This link has already been emailed several times today, so the signing app declined to send another. ${REFRAIN}` };
    case 'NOT_FOUND':
      return { tone: 'warn', message: `The signing app does not recognise this link, so no invitation was emailed. ${REFRAIN}` };
    case 'SEND_UNAVAILABLE':
      return { tone: 'warn', message: `The signing app cannot send email at the moment, so nothing went out. ${REFRAIN}` };
    case 'SEND_FAILED':
      return { tone: 'warn', message: `The invitation was refused by the mail provider, so it did not reach the client. ${REFRAIN}` };
    default:
      return { tone: 'warn', message: `The signing app could not email the invitation (${outcome}). ${REFRAIN}` };
  }
}

export function lastEventAt(bundle: AgreementBundle, kind: AgreementEventKind): string | null {
  let latest: string | null = null;
  for (const event of bundle.events) if (event.kind === kind && (latest === null || event.at > latest)) latest = event.at;
  return latest;
}

/** "12 Aug 2026", read straight off a text that starts with a date; null otherwise. */
export function displayDay(iso: string): string | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(iso);
  const name = match ? HOUSE_MONTHS[Number(match[2]) - 1] : undefined;
  if (!match || name === undefined) return null;
  return `${Number(match[3])} ${name} ${match[1]}`;
}

/**
 * "12 Aug 2026 · 10:20", the house date-time of the instant (in the reader's
 * time zone, as the contracts register prints the same signing); text that
 * does not start with a date and a time comes back unchanged.
 */
export function displayMoment(iso: string): string {
  if (!/^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}/.test(iso)) return iso;
  const moment = houseDateTime(iso);
  return moment === NO_VALUE ? iso : moment;
}

// ---- Failures ----------------------------------------------------------------

const STUDIO_MESSAGES: Readonly<Record<string, string>> = {
  AGR_UNSIGNED_STUDIO: 'This agreement has no signature from the studio, and an agreement leaves the studio signed by both parties or not at all.',
  AGR_STUDIO_ROLE: 'Signing on behalf of the studio belongs to the owner. A Client Manager prepares and sends the agreement; countersigning it binds the studio.',
  AGR_STUDIO_FROZEN: 'This agreement has left the studio, so its signature is part of what the client was sent and cannot be redrawn. Supersede it to issue a new version.',
};

export const SCHEMA_BEHIND_HINT =
  'This usually means the hosted schema is behind the app’s migrations — the database does not yet know a column, table or default this build relies on. Check that every migration has been applied.';
export const TRANSPORT_HINT = 'That is not the database refusing — nothing reached it. Check the connection and try again.';
export const UNCLASSIFIED_HINT = 'The request failed in a way this app cannot classify — the sentence above is everything that is known.';

/** An error's or a plain object's non-empty message. */
function messageOf(thrown: unknown): string | null {
  if (thrown == null || typeof thrown !== 'object') return null;
  const message = (thrown as { message?: unknown }).message;
  return typeof message === 'string' && message.trim() !== '' ? message : null;
}

function stringField(thrown: unknown, key: 'code' | 'hint'): string | null {
  if (thrown == null || typeof thrown !== 'object') return null;
  const value = (thrown as Record<string, unknown>)[key];
  return typeof value === 'string' && value !== '' ? value : null;
}

const SERVER_CODE = /^(?:[0-9A-Z]{5}|PGRST\d+)$/;
const SERVER_PHRASES = [
  /violates\b.*\bconstraint/i,
  /null value in column/i,
  /\b(?:column|relation|function)\b.*\bdoes not exist/i,
  /permission denied for/i,
];
const TRANSPORT_PHRASES = ['failed to fetch', 'fetch failed', 'networkerror', 'network request failed', 'load failed'];

/** The classifier steps shared by the agreement and commercial-terms panels, after their own refusal vocabularies. */
export function describeServerOrTransport(thrown: unknown, fallback: string): AgreementFailure {
  const message = messageOf(thrown);
  const code = stringField(thrown, 'code');
  const serverCode = code !== null && SERVER_CODE.test(code);
  if (serverCode || (message !== null && SERVER_PHRASES.some((phrase) => phrase.test(message)))) {
    const schemaBehind = code === '23502' || code === '42703' || code === '42P01';
    return {
      code: serverCode ? code : null,
      message: message ?? 'The database refused the write.',
      hint: schemaBehind ? SCHEMA_BEHIND_HINT : stringField(thrown, 'hint'),
    };
  }
  const lower = (message ?? '').toLowerCase();
  if (thrown instanceof TypeError || TRANSPORT_PHRASES.some((phrase) => lower.includes(phrase))) {
    return { code: null, message: message ?? fallback, hint: TRANSPORT_HINT };
  }
  return { code: null, message: message ?? fallback, hint: UNCLASSIFIED_HINT };
}

export function describeAgreementFailure(thrown: unknown): AgreementFailure {
  const thrownMessage = thrown instanceof Error && thrown.message.trim() !== '' ? thrown.message : null;
  const agr = parseAgreementRefusal(thrown);
  if (agr !== null) {
    const house = AGREEMENT_MESSAGES[agr];
    return { code: agr, message: thrownMessage ?? house, hint: thrownMessage === null ? null : house };
  }
  const message = messageOf(thrown);
  const studio = message === null ? undefined : Object.keys(STUDIO_MESSAGES).find((code) => message.startsWith(`${code}:`));
  if (studio !== undefined) {
    const house = STUDIO_MESSAGES[studio]!;
    return { code: studio, message: thrownMessage ?? house, hint: thrownMessage === null ? null : house };
  }
  if (isDataRefusal(thrown)) return { code: thrown.refusal, message: thrown.message, hint: thrown.hint };
  return describeServerOrTransport(thrown, 'The agreement was not written.');
}

const PDF_HOUSE: Readonly<Record<string, string>> = {
  NOT_A_PDF: 'That file is not a PDF. The contract is attached as the exported PDF itself — its first bytes are checked, so a renamed document will not pass.',
  FILE_TOO_LARGE: `That file is over the ${describeBytes(AGREEMENT_PDF_MAX_BYTES)} limit for an attached contract. Export the PDF without the photographs.`,
  READ_FAILED: 'That file could not be read off disk. Check that it still exists and that you can open it, then choose it again.',
  NOT_DESKTOP: 'Attaching the contract reads a file off this machine, and a browser dev session has no filesystem access at all. Run the desktop app.',
};

export function describePdfRefusal(error: AgreementPdfError): AgreementFailure {
  const house = PDF_HOUSE[error.code] ?? null;
  const own = error.message.trim() !== '' ? error.message : null;
  const message = own ?? house ?? error.code;
  return { code: error.code, message, hint: house === null || house === message ? null : house };
}
