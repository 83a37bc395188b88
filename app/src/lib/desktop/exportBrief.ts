// The bridge to the native export command; never throws.
import {
  EXPORT_BRIEF_PACK_COMMAND,
  EXPORT_ERROR_CODES,
  NOT_IN_SHELL_ERROR,
  type ExportError,
  type ExportErrorCode,
  type ExportFile,
  type ExportResult,
  type ExportSummary,
} from '@/lib/brief';
import { invoke, isDesktopShell } from '@/lib/shell';

export function toExportError(err: unknown): ExportError {
  if (err != null && typeof err === 'object') {
    const record = err as { code?: unknown; message?: unknown; relPath?: unknown };
    if (typeof record.code === 'string' && (EXPORT_ERROR_CODES as readonly string[]).includes(record.code)) {
      const code = record.code as ExportErrorCode;
      return {
        code,
        message: typeof record.message === 'string' ? record.message : code,
        ...(typeof record.relPath === 'string' ? { relPath: record.relPath } : {}),
      };
    }
  }
  const text =
    err instanceof Error ? err.message : typeof err === 'string' ? err : err != null && typeof (err as { message?: unknown }).message === 'string' ? (err as { message: string }).message : JSON.stringify(err);
  return { code: 'IO_FAILED', message: `The export failed before it could report why: ${text}` };
}

/** `destPick` is the id of the folder dialog's pick (`pickFolder`), never a path. */
export async function exportBriefPack(destPick: string, files: readonly ExportFile[]): Promise<ExportResult> {
  if (!isDesktopShell()) return { ok: false, error: NOT_IN_SHELL_ERROR };
  try {
    const summary = await invoke<ExportSummary>(EXPORT_BRIEF_PACK_COMMAND, { destDir: destPick, files });
    return { ok: true, summary };
  } catch (err) {
    return { ok: false, error: toExportError(err) };
  }
}
