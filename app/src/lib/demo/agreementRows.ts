// The demo store's own shapes for the agreement tables' binary columns. The
// row types themselves belong to the agreements data module.
import type { AgreementDocumentRow } from '@/lib/data/agreements';

export type {
  AgreementAttestationRow,
  AgreementEventRow,
  AgreementRow,
  AgreementSignatureRow,
  AgreementStatus,
  AgreementLanguage,
  AgreementSubjectKind,
  AgreementEventKind,
} from '@/lib/data/agreements';

/** A client signature image, carried as base64 text instead of bytes. */
export interface DemoAgreementSignatureBlob {
  readonly signature_id: string;
  readonly storage_path: string;
  readonly base64: string;
}

/** The attached contract PDF of one agreement, its body as base64 text. */
export interface DemoAgreementDocument extends AgreementDocumentRow {
  readonly base64: string;
}
