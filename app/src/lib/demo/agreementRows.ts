// Rows of the agreement tables as the demo store holds them. The agreements
// data module reads and writes exactly these shapes in demo mode.
import type { ProfileId, Timestamp, CalendarDate, JsonObject } from '@/lib/supabase';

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

export interface AgreementAttestationRow {
  readonly id: string;
  readonly project_id: string;
  readonly attested_by: ProfileId | null;
  readonly note: string;
  readonly scan_path: string | null;
  readonly created_at: Timestamp;
}

/** A client signature image, carried as base64 text instead of bytes. */
export interface DemoAgreementSignatureBlob {
  readonly signature_id: string;
  readonly storage_path: string;
  readonly base64: string;
}

/** The attached contract PDF of one agreement, its body as base64 text. */
export interface DemoAgreementDocument {
  readonly agreement_id: string;
  readonly filename: string;
  readonly mime: string;
  readonly byte_size: number;
  readonly sha256: string;
  readonly uploaded_by: ProfileId | null;
  readonly uploaded_at: Timestamp;
  readonly base64: string;
}
