// Client files between the user's machine and the `client-files` bucket:
// storage first, then the row; links that live a minute; nothing on disk.
import {
  clientFileStoragePath,
  CLIENT_FILES_BUCKET,
  CLIENT_FILE_MAX_BYTES,
  CLIENT_FILE_MIME_TYPES,
  DataRefusal,
  demoClientFileLink,
  keepDemoClientFileLink,
  recordClientFile,
} from '@/lib/data';
import { pickFiles, type PickedFile, type PickOutcome } from '@/lib/files/picker';
import { opener } from '@/lib/shell';
import type { ClientFileRow, TolvaranClient } from '@/lib/supabase';

export type { PickOutcome };

const EXTENSION_MIME: Readonly<Record<string, string>> = {
  pdf: 'application/pdf',
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  zip: 'application/zip',
  doc: 'application/msword',
  docx: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  xls: 'application/vnd.ms-excel',
  xlsx: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
  txt: 'text/plain',
  csv: 'text/csv',
};

export function mimeFromName(name: string): string {
  const dot = name.lastIndexOf('.');
  const ext = dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
  return EXTENSION_MIME[ext] ?? 'application/octet-stream';
}

export function pickClientFiles(): Promise<PickOutcome> {
  return pickFiles({
    title: 'Choose files to attach',
    filters: [{ name: 'Documents', extensions: Object.keys(EXTENSION_MIME) }],
    accept: CLIENT_FILE_MIME_TYPES.join(','),
    mimeOf: (name, declared) => (declared !== '' ? declared : mimeFromName(name)),
  });
}

export function assertClientFileUploadable(file: Pick<PickedFile, 'name' | 'mime' | 'bytes'>): void {
  if (!(CLIENT_FILE_MIME_TYPES as readonly string[]).includes(file.mime)) {
    throw new DataRefusal(
      'MIME_NOT_ALLOWED',
      `${file.mime === '' ? 'That file' : file.mime} is not accepted here. The bucket accepts: ${CLIENT_FILE_MIME_TYPES.join(', ')}.`,
    );
  }
  if (file.bytes > CLIENT_FILE_MAX_BYTES) {
    throw new DataRefusal('FILE_TOO_LARGE', `${file.name} is larger than the bucket's 50 MB limit.`);
  }
  if (file.bytes === 0) throw new DataRefusal('EMPTY_FILE', `${file.name} is empty, so there is nothing to attach.`);
}

/** Storage first, with no overwrite; the row only once the object is there. */
export async function uploadClientFile(client: TolvaranClient, clientId: string, file: PickedFile): Promise<ClientFileRow> {
  assertClientFileUploadable(file);
  const key = clientFileStoragePath(clientId, file.name);
  if (client.raw) {
    const { error } = await client.raw.storage
      .from(CLIENT_FILES_BUCKET)
      .upload(key, file.content, { contentType: file.mime, upsert: false });
    if (error) throw error;
  } else {
    const link =
      typeof URL !== 'undefined' && typeof URL.createObjectURL === 'function'
        ? URL.createObjectURL(file.content)
        : `demo-client-file:${encodeURIComponent(file.name)}`;
    keepDemoClientFileLink(key, link);
  }
  return recordClientFile(client, clientId, { filename: file.name, storage_path: key, mime: file.mime, bytes: file.bytes });
}

export async function clientFileUrl(
  client: TolvaranClient,
  file: Pick<ClientFileRow, 'storage_path'>,
  expiresInSeconds = 60,
): Promise<string | null> {
  if (!client.raw) return demoClientFileLink(file.storage_path);
  const { data, error } = await client.raw.storage.from(CLIENT_FILES_BUCKET).createSignedUrl(file.storage_path, expiresInSeconds);
  if (error || !data) return null;
  return data.signedUrl;
}

/** Through the shell's opener, or a new browser window when that fails. */
export async function openExternal(href: string): Promise<void> {
  try {
    await opener.openUrl(href);
  } catch {
    window.open(href, '_blank', 'noopener,noreferrer');
  }
}

export async function openClientFile(client: TolvaranClient, file: Pick<ClientFileRow, 'storage_path'>): Promise<void> {
  const link = await clientFileUrl(client, file);
  if (link) await openExternal(link);
}
