// The bridge to the native PDF pick. It never throws: every outcome,
// including "not in the desktop app", arrives as a value.
import { base64ToBytes } from '@/lib/bytes';
import { isDesktopShell } from '@/lib/shell/bridge';
import { commandRecord, thrownText } from '@/lib/shell/errorText';

export const PICK_AGREEMENT_PDF_COMMAND = 'pick_agreement_document';
export const AGREEMENT_PDF_MAX_BYTES = 10_485_760;

export const AGREEMENT_PDF_ERROR_CODES = [
  'PICKER_UNAVAILABLE',
  'PICKER_DISMISSED',
  'PATH_NOT_FOUND',
  'PATH_NOT_A_FILE',
  'FILE_EMPTY',
  'FILE_TOO_LARGE',
  'NOT_A_PDF',
  'NO_FILENAME',
  'READ_FAILED',
] as const;
export type AgreementPdfErrorCode = (typeof AGREEMENT_PDF_ERROR_CODES)[number] | 'NOT_DESKTOP' | 'IPC_FAILED';

export interface AgreementPdfError {
  readonly code: AgreementPdfErrorCode;
  readonly message: string;
}

export interface PickedPdf {
  readonly filename: string;
  readonly byteSize: number;
  readonly sha256: string;
  readonly bytes: Uint8Array;
}

export type PickPdfResult = { ok: true; value: PickedPdf } | { ok: false; error: AgreementPdfError };

export const NOT_DESKTOP_PDF: AgreementPdfError = {
  code: 'NOT_DESKTOP',
  message:
    'Attaching the signed contract reads a file off this machine, and a browser dev session has no filesystem access at all. Run the desktop app to attach the PDF.',
};

const UNREADABLE_ANSWER: AgreementPdfError = {
  code: 'IPC_FAILED',
  message: 'The picker answered in a shape this build does not understand. Nothing was attached.',
};

export function toAgreementPdfError(thrown: unknown): AgreementPdfError {
  const record = commandRecord(thrown);
  if (record !== null) return record as AgreementPdfError;
  return { code: 'IPC_FAILED', message: `The file could not be read, and the failure did not say why: ${thrownText(thrown)}` };
}

/** Bytes from what the bridge may carry them as; anything else, or a bad element, is null. */
export function toPdfBytes(value: unknown): Uint8Array | null {
  if (value instanceof Uint8Array) return value;
  if (Array.isArray(value)) {
    if (!value.every((n) => Number.isInteger(n) && n >= 0 && n <= 255)) return null;
    return Uint8Array.from(value as number[]);
  }
  if (typeof value === 'string') return base64ToBytes(value);
  return null;
}

export function readPicked(value: unknown): PickedPdf | null {
  if (value == null || typeof value !== 'object') return null;
  const { filename, byteSize, sha256, bytes } = value as Record<string, unknown>;
  if (typeof filename !== 'string' || typeof byteSize !== 'number' || typeof sha256 !== 'string') return null;
  const decoded = toPdfBytes(bytes);
  if (decoded === null) return null;
  return { filename, byteSize, sha256, bytes: decoded };
}

export async function pickAgreementPdf(): Promise<PickPdfResult> {
  if (!isDesktopShell()) return { ok: false, error: NOT_DESKTOP_PDF };
  try {
    const { invoke } = await import('@/lib/shell/bridge');
    const picked = readPicked(await invoke(PICK_AGREEMENT_PDF_COMMAND, {}));
    return picked === null ? { ok: false, error: UNREADABLE_ANSWER } : { ok: true, value: picked };
  } catch (thrown) {
    return { ok: false, error: toAgreementPdfError(thrown) };
  }
}
