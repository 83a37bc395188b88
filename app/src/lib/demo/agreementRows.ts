// The demo store's own shapes for the agreement tables' binary columns. The
// row types themselves are the agreement family's (lib/agreement/rows).
import type { AgreementDocumentRow } from '@/lib/agreement/rows';

export type {
  AgreementAttestationRow,
  AgreementEventRow,
  AgreementRow,
  AgreementSignatureRow,
  AgreementStatus,
  AgreementLanguage,
  AgreementSubjectKind,
  AgreementEventKind,
} from '@/lib/agreement/rows';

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
