// The agreement family's rows and value sets: agreements, their trail, the
// client's and the studio's signatures, the attached contract and the owner's
// paper attestations. The agreements data module reads and writes them and the
// demo store holds them, so they sit below both.
import type { CalendarDate, JsonObject, ProfileId, Timestamp } from '@/lib/supabase';

export type AgreementStatus = 'draft' | 'sent' | 'viewed' | 'signed' | 'declined' | 'void';
export type AgreementLanguage = 'he' | 'ar' | 'en';
export type AgreementSubjectKind = 'client' | 'partner' | 'employment' | 'internal';
export type AgreementEventKind =
  | 'created'
  | 'sent'
  | 'viewed'
  | 'otp_sent'
  | 'otp_verified'
  | 'otp_failed'
  | 'otp_locked'
  | 'signed'
  | 'declined'
  | 'voided'
  | 'token_rotated'
  | 'document_shown';

export const AGREEMENT_STATUSES: readonly AgreementStatus[] = ['draft', 'sent', 'viewed', 'signed', 'declined', 'void'];
export const LIVE_AGREEMENT_STATUSES: readonly AgreementStatus[] = ['draft', 'sent', 'viewed', 'signed'];
export const AGREEMENT_LANGUAGES: readonly AgreementLanguage[] = ['he', 'ar', 'en'];
export const AGREEMENT_LANGUAGE_LABELS: Readonly<Record<AgreementLanguage, string>> = {
  he: 'עברית',
  ar: 'العربية',
  en: 'English',
};

export interface AgreementRow {
  readonly id: string;
  readonly project_id: string | null;
  readonly subject_kind: AgreementSubjectKind;
  readonly counterparty_profile_id: ProfileId | null;
  readonly counterparty_client_id: string | null;
  /** Frozen at creation; the contract's title when there is no project. */
  readonly project_name: string;
  readonly version: number;
  readonly supersedes_id: string | null;
  readonly status: AgreementStatus;
  readonly token: string;
  readonly token_expires_at: Timestamp | null;
  readonly client_name: string;
  readonly client_contact: string;
  readonly currency: string | null;
  readonly setup_price: number | null;
  readonly monthly_price: number | null;
  readonly language: AgreementLanguage;
  readonly scope_summary: string;
  readonly deadline: CalendarDate | null;
  readonly terms_text: string;
  readonly terms_version: string;
  readonly document_sha256: string | null;
  readonly created_by: ProfileId | null;
  readonly created_at: Timestamp;
  readonly updated_at: Timestamp;
  readonly sent_at: Timestamp | null;
  readonly viewed_at: Timestamp | null;
  readonly signed_at: Timestamp | null;
  readonly declined_at: Timestamp | null;
  readonly voided_at: Timestamp | null;
}

export interface AgreementEventRow {
  readonly id: string;
  readonly agreement_id: string;
  readonly kind: AgreementEventKind;
  readonly at: Timestamp;
  /** Null for the public side. */
  readonly actor_id: ProfileId | null;
  readonly ip: string | null;
  readonly user_agent: string | null;
  readonly detail: JsonObject;
}

/** The client's signature, written only by the public signing function. */
export interface AgreementSignatureRow {
  readonly id: string;
  readonly agreement_id: string;
  readonly signer_name: string;
  readonly signature_path: string;
  readonly signed_at: Timestamp;
  readonly ip: string | null;
  readonly user_agent: string | null;
  readonly document_sha256: string;
  readonly otp_channel: 'sms' | 'email';
  readonly otp_verified_at: Timestamp | null;
}

/** The studio's countersignature, one per agreement; its PNG is read only by its own operation. */
export interface AgreementStudioSignatureRow {
  readonly agreement_id: string;
  readonly signer_name: string;
  /** Null once that profile is deleted. */
  readonly signed_by: ProfileId | null;
  /** When it was drawn, not when the agreement was sent. */
  readonly signed_at: Timestamp;
}

/** The attached contract, one per agreement; its bytes are read only by their own operation. */
export interface AgreementDocumentRow {
  readonly agreement_id: string;
  readonly filename: string;
  readonly mime: string;
  readonly byte_size: number;
  readonly sha256: string;
  readonly uploaded_by: ProfileId | null;
  readonly uploaded_at: Timestamp;
}

export interface AgreementAttestationRow {
  readonly id: string;
  readonly project_id: string;
  readonly attested_by: ProfileId | null;
  readonly note: string;
  readonly scan_path: string | null;
  readonly created_at: Timestamp;
}

/** One agreement with its trail (oldest first) and the client's signature, if any. */
export interface AgreementBundle {
  readonly agreement: AgreementRow;
  readonly events: readonly AgreementEventRow[];
  readonly signature: AgreementSignatureRow | null;
}
