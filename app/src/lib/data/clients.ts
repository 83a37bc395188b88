// The sales funnel: client rows, their interaction timeline and the rows of
// their files in the `client-files` bucket. The backend's checks and policies
// decide; this predicts them, never more strictly.
import { demoState } from '@/lib/demo/state';
import {
  CLIENT_STAGES,
  EMPTY_LEGACY_PAYMENT_SLOTS,
  INTERACTION_KINDS,
  STUDIO_CURRENCIES,
  type ClientFileRow,
  type ClientInteractionRow,
  type ClientRow,
  type ClientStage,
  type InteractionKind,
  type TolvaranClient,
} from '@/lib/supabase';
import { recordDemoAudit } from './audit';
import { DataRefusal } from './errors';
import {
  deleted,
  isBlank,
  isDemo,
  many,
  newUuid,
  nowIso,
  removeById,
  requireInVocabulary,
  requireRaw,
  requireStudioActor,
  row,
  settle,
  type Actor,
} from './internal';
import {
  CLIENT_FILES_BUCKET,
  CLIENT_FILE_MAX_BYTES,
  CLIENT_FILE_MIME_TYPES,
  DEFAULT_CURRENCY,
  RETAINER_DUE_DAY_MAX,
  RETAINER_DUE_DAY_MIN,
} from './studioPolicy';
import { deleteStudioRow, insertDemoStudioRow, storedRowReader, updateStudioRow } from './studioRows';
import { requireChangedTextLimits, requireTextLimits } from './textLimits';

/** What a form may set: absent leaves the column alone, null clears it, a value sets it. */
export type ClientInput = {
  readonly [K in
    | 'business_name'
    | 'contact_name'
    | 'contact_info'
    | 'location'
    | 'source'
    | 'vertical'
    | 'tier_interest'
    | 'stage'
    | 'currency'
    | 'estimated_value'
    | 'next_action'
    | 'notes'
    | 'monthly_retainer'
    | 'retainer_due_day'
    | 'start_date'
    | 'target_launch_date'
    | 'launched_date'
    | 'last_contacted_at']?: ClientRow[K] | null;
};

const CLIENT_INPUT_KEYS = [
  'business_name',
  'contact_name',
  'contact_info',
  'location',
  'source',
  'vertical',
  'tier_interest',
  'stage',
  'currency',
  'estimated_value',
  'next_action',
  'notes',
  'monthly_retainer',
  'retainer_due_day',
  'start_date',
  'target_launch_date',
  'launched_date',
  'last_contacted_at',
] as const satisfies readonly (keyof ClientInput)[];

// ---- Reads ---------------------------------------------------------------------

export function listClients(client: TolvaranClient): Promise<readonly ClientRow[]> {
  return client.db.listClients();
}

export function getClientRecord(client: TolvaranClient, clientId: string): Promise<ClientRow | null> {
  return client.db.getClient(clientId);
}

export function listClientInteractions(client: TolvaranClient, clientId?: string): Promise<readonly ClientInteractionRow[]> {
  return client.db.listClientInteractions(clientId);
}

export function listClientFiles(client: TolvaranClient, clientId: string): Promise<readonly ClientFileRow[]> {
  return client.db.listClientFiles(clientId);
}

// ---- Pure helpers ------------------------------------------------------------------

/** Three instalments that always sum to the total: 7000 → 2333, 2333, 2334. */
export function splitIntoThirds(total: number): [number, number, number] {
  const third = Math.floor(total / 3);
  return [third, third, total - 2 * third];
}

/** "{client}/{uuid}" and the cleaned extension; the user's file name never enters the key. */
export function clientFileStoragePath(clientId: string, filename: string): string {
  const dot = filename.lastIndexOf('.');
  const ext =
    dot > 0 && dot < filename.length - 1
      ? filename
          .slice(dot + 1)
          .toLowerCase()
          .replace(/[^a-z0-9]/g, '')
      : '';
  return `${clientId}/${newUuid()}${ext === '' ? '' : `.${ext}`}`;
}

const CLIENT_FILE_KEY = /^([^/]{36})\/([^/]+)$/;
const UUID_SEGMENT = /^[0-9a-fA-F-]{36}$/;

/**
 * A key of one client id, a slash and a name without slashes. The id segment
 * is a UUID's 36 hexadecimal digits and hyphens; given the client, it must be
 * that client's id (the demo store's readable seed ids included).
 */
export function isClientFilePath(key: string, clientId?: string): boolean {
  const match = CLIENT_FILE_KEY.exec(key);
  if (!match) return false;
  if (clientId === undefined) return UUID_SEGMENT.test(match[1]!);
  return match[1] === clientId || (UUID_SEGMENT.test(match[1]!) && match[1]!.toLowerCase() === clientId.toLowerCase());
}

// ---- Validation --------------------------------------------------------------------

function blank(what: string): DataRefusal {
  return new DataRefusal('FIELD_BLANK', `${what} cannot be blank.`);
}

function checkAmount(value: unknown, what: string): void {
  if (typeof value !== 'number' || !Number.isFinite(value)) {
    throw new DataRefusal('AMOUNT_NEGATIVE', `${what} has to be a number.`);
  }
  if (value < 0) throw new DataRefusal('AMOUNT_NEGATIVE', `${what} cannot be negative — the column carries a \`>= 0\` CHECK.`);
}

/** Run on create and update, each test only for a given field. */
export function validateClientInput(input: ClientInput): void {
  if (input.business_name !== undefined && isBlank(input.business_name)) throw blank('A business name');
  if (input.stage != null && !(CLIENT_STAGES as readonly string[]).includes(input.stage)) {
    throw new DataRefusal(
      'CLIENT_STAGE_SHAPE',
      `“${input.stage}” is not a stage in the funnel.`,
      `The funnel is ${CLIENT_STAGES.join(' → ')}.`,
    );
  }
  if (input.currency != null) {
    requireInVocabulary(
      input.currency,
      STUDIO_CURRENCIES,
      'STUDIO_CURRENCY_SHAPE',
      `“${input.currency}” is not one of the studio's currencies.`,
    );
  }
  const day = input.retainer_due_day;
  if (day != null && (!Number.isInteger(day) || day < RETAINER_DUE_DAY_MIN || day > RETAINER_DUE_DAY_MAX)) {
    throw new DataRefusal(
      'RETAINER_DUE_DAY_RANGE',
      `A retainer due day is a day of the month between 1 and 28, not ${day}.`,
      '28 is the largest day every month has — a due day of the 30th is a promise February cannot keep.',
    );
  }
  if (input.estimated_value != null) checkAmount(input.estimated_value, 'An estimated value');
  if (input.monthly_retainer != null) checkAmount(input.monthly_retainer, 'A monthly retainer');
}

/** Absent fields are dropped, so the backend never receives them as nulls; text is stored trimmed. */
function definedFields(input: ClientInput): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of CLIENT_INPUT_KEYS) {
    const value = input[key];
    if (value === undefined) continue;
    out[key] = key === 'business_name' && typeof value === 'string' ? value.trim() : value;
  }
  return out;
}

// ---- Client writes -------------------------------------------------------------------

export async function createClientRecord(client: TolvaranClient, input: ClientInput): Promise<ClientRow> {
  const actor = await requireStudioActor(client, 'clients_insert', 'add a client');
  if (isBlank(input.business_name)) throw blank('A business name');
  validateClientInput(input);
  requireTextLimits('clients', input);
  const fields = { ...definedFields(input), created_by: actor.userId };
  if (!isDemo(client)) return row<ClientRow>(requireRaw(client).from('clients').insert(fields).select().single());
  const at = nowIso();
  const record = {
    id: newUuid(),
    business_name: '',
    contact_name: null,
    contact_info: null,
    location: null,
    source: null,
    vertical: null,
    tier_interest: null,
    stage: 'lead',
    currency: DEFAULT_CURRENCY,
    estimated_value: null,
    next_action: null,
    notes: null,
    ...EMPTY_LEGACY_PAYMENT_SLOTS,
    monthly_retainer: null,
    retainer_due_day: null,
    start_date: null,
    target_launch_date: null,
    launched_date: null,
    last_contacted_at: null,
    ...fields,
    created_at: at,
    updated_at: at,
  } as ClientRow;
  return insertDemoStudioRow(actor, 'clients', demoState().clients, record);
}

async function updateAs(client: TolvaranClient, actor: Actor, clientId: string, input: ClientInput): Promise<ClientRow> {
  validateClientInput(input);
  await requireChangedTextLimits('clients', input, storedRowReader(client, 'clients', () => demoState().clients, clientId));
  const fields = definedFields(input);
  return updateStudioRow(client, actor, 'clients', () => demoState().clients, clientId, fields as Partial<ClientRow>, 'client');
}

export async function updateClientRecord(client: TolvaranClient, clientId: string, input: ClientInput): Promise<ClientRow> {
  const actor = await requireStudioActor(client, 'clients_update', 'edit a client');
  return updateAs(client, actor, clientId, input);
}

export function setClientStage(client: TolvaranClient, clientId: string, stage: ClientStage): Promise<ClientRow> {
  return updateClientRecord(client, clientId, { stage });
}

/** Logs the reach-out, then stamps the client with the same instant. */
export async function markClientContacted(
  client: TolvaranClient,
  clientId: string,
  note?: { kind?: InteractionKind; summary?: string },
): Promise<ClientRow> {
  const at = nowIso();
  await logInteraction(client, clientId, {
    kind: note?.kind ?? 'message',
    summary: isBlank(note?.summary) ? 'Reached out.' : note!.summary!,
    occurred_at: at,
  });
  return updateClientRecord(client, clientId, { last_contacted_at: at });
}

/** What a client deletion could not finish: stored objects the bucket still holds. */
export interface ClientDeletionOutcome {
  readonly leftBehind: readonly string[];
}

/**
 * Deletes a client; the backend cascades its payments, change orders,
 * interactions and file rows and unlinks its projects. The file keys are read
 * first so the objects can be removed after the cascade: a bucket keeping
 * objects nothing can reach any more would hold client documents forever.
 */
export async function deleteClientRecord(client: TolvaranClient, clientId: string): Promise<ClientDeletionOutcome> {
  const actor = await requireStudioActor(client, 'clients_delete', 'delete a client');
  const files = await client.db.listClientFiles(clientId);
  const keys = files.map((f) => f.storage_path);
  if (!isDemo(client)) {
    const raw = requireRaw(client);
    await deleted(raw.from('clients').delete().eq('id', clientId));
    if (keys.length === 0) return { leftBehind: [] };
    const { data, error } = await raw.storage.from(CLIENT_FILES_BUCKET).remove(keys);
    if (error != null) return { leftBehind: keys };
    const removed = new Set((data ?? []).map((o: { name: string }) => o.name));
    return { leftBehind: keys.filter((k) => !removed.has(k)) };
  }
  const s = demoState();
  const gone = removeById(s.clients, clientId, 'client');
  s.payments = s.payments.filter((p) => p.client_id !== clientId);
  s.changeOrders = s.changeOrders.filter((o) => o.client_id !== clientId);
  s.clientInteractions = s.clientInteractions.filter((i) => i.client_id !== clientId);
  s.clientFiles = s.clientFiles.filter((f) => f.client_id !== clientId);
  s.projects = s.projects.map((p) => (p.client_id === clientId ? { ...p, client_id: null } : p));
  for (const key of keys) dropDemoClientFileLink(key);
  recordDemoAudit(actor, 'delete', 'clients', clientId, gone, null);
  return settle({ leftBehind: [] });
}

// ---- Interactions ------------------------------------------------------------------------

function checkInteractionKind(kind: string): void {
  if ((INTERACTION_KINDS as readonly string[]).includes(kind)) return;
  throw new DataRefusal(
    'INTERACTION_KIND_SHAPE',
    `“${kind}” is not a kind of interaction.`,
    `The vocabulary is ${INTERACTION_KINDS.join(', ')}.`,
  );
}

export interface InteractionInput {
  readonly kind: InteractionKind;
  readonly summary: string;
  readonly occurred_at?: string;
}

export async function logInteraction(
  client: TolvaranClient,
  clientId: string,
  input: InteractionInput,
): Promise<ClientInteractionRow> {
  const actor = await requireStudioActor(client, 'client_interactions_insert', 'log an interaction');
  if (isBlank(input.summary)) throw blank('An interaction summary');
  requireTextLimits('client_interactions', input);
  checkInteractionKind(input.kind);
  const fields = {
    client_id: clientId,
    actor_id: actor.userId,
    kind: input.kind,
    summary: input.summary.trim(),
    occurred_at: input.occurred_at ?? nowIso(),
  };
  if (!isDemo(client)) {
    return row<ClientInteractionRow>(requireRaw(client).from('client_interactions').insert(fields).select().single());
  }
  const at = nowIso();
  const entry: ClientInteractionRow = { ...fields, id: newUuid(), created_at: at, updated_at: at };
  return insertDemoStudioRow(actor, 'client_interactions', demoState().clientInteractions, entry);
}

export async function updateInteraction(
  client: TolvaranClient,
  interactionId: string,
  patch: Partial<InteractionInput>,
): Promise<ClientInteractionRow> {
  const actor = await requireStudioActor(client, 'client_interactions_update', 'edit an interaction');
  if (patch.summary !== undefined && isBlank(patch.summary)) throw blank('An interaction summary');
  await requireChangedTextLimits(
    'client_interactions',
    patch,
    storedRowReader(client, 'client_interactions', () => demoState().clientInteractions, interactionId),
  );
  if (patch.kind !== undefined) checkInteractionKind(patch.kind);
  const fields: Record<string, unknown> = {};
  if (patch.kind !== undefined) fields.kind = patch.kind;
  if (patch.summary !== undefined) fields.summary = patch.summary.trim();
  if (patch.occurred_at !== undefined) fields.occurred_at = patch.occurred_at;
  return updateStudioRow(client, actor, 'client_interactions', () => demoState().clientInteractions, interactionId, fields, 'interaction');
}

export async function deleteInteraction(client: TolvaranClient, interactionId: string): Promise<void> {
  const actor = await requireStudioActor(client, 'client_interactions_delete', 'delete an interaction');
  return deleteStudioRow(client, actor, 'client_interactions', () => demoState().clientInteractions, interactionId, 'interaction');
}

// ---- Files -----------------------------------------------------------------------------------

// The demo bucket: object links kept for this page's life, by object key.
const demoLinks = new Map<string, string>();

export function keepDemoClientFileLink(key: string, link: string): void {
  demoLinks.set(key, link);
}

export function demoClientFileLink(key: string): string | null {
  return demoLinks.get(key) ?? null;
}

function dropDemoClientFileLink(key: string): void {
  const link = demoLinks.get(key);
  if (link !== undefined && link.startsWith('blob:') && typeof URL.revokeObjectURL === 'function') {
    URL.revokeObjectURL(link);
  }
  demoLinks.delete(key);
}

export interface ClientFileInput {
  readonly filename: string;
  readonly storage_path: string;
  readonly mime?: string | null;
  readonly bytes?: number | null;
}

/** The row of an object already uploaded. */
export async function recordClientFile(
  client: TolvaranClient,
  clientId: string,
  input: ClientFileInput,
): Promise<ClientFileRow> {
  const actor = await requireStudioActor(client, 'client_files_insert', 'attach a client file');
  if (isBlank(input.filename)) throw blank('A filename');
  if (!isClientFilePath(input.storage_path, clientId)) {
    throw new DataRefusal(
      'FILE_PATH_SHAPE',
      `“${input.storage_path}” is not a client-files key. A key is {client_id}/{name}.`,
      'Build it with `clientFileStoragePath()`; `client_file_path_writable()` refuses anything else.',
    );
  }
  if (input.mime != null && !(CLIENT_FILE_MIME_TYPES as readonly string[]).includes(input.mime)) {
    throw new DataRefusal(
      'MIME_NOT_ALLOWED',
      `The client-files bucket does not accept ${input.mime}.`,
      `It accepts ${CLIENT_FILE_MIME_TYPES.join(', ')}.`,
    );
  }
  if (input.bytes != null && input.bytes > CLIENT_FILE_MAX_BYTES) {
    throw new DataRefusal('FILE_TOO_LARGE', "That file is larger than the bucket's 50 MB limit.");
  }
  const fields = {
    client_id: clientId,
    filename: input.filename.trim(),
    storage_path: input.storage_path,
    mime: input.mime ?? null,
    bytes: input.bytes ?? null,
    uploaded_by: actor.userId,
  };
  if (!isDemo(client)) return row<ClientFileRow>(requireRaw(client).from('client_files').insert(fields).select().single());
  const file: ClientFileRow = { ...fields, id: newUuid(), created_at: nowIso() };
  return insertDemoStudioRow(actor, 'client_files', demoState().clientFiles, file);
}

/**
 * Removes the stored object, then the row. A storage failure keeps the row,
 * so the file stays listed and the delete can be tried again.
 */
export async function deleteClientFile(client: TolvaranClient, fileId: string): Promise<void> {
  const actor = await requireStudioActor(client, 'client_files_delete', 'remove a client file');
  if (!isDemo(client)) {
    const raw = requireRaw(client);
    const file = (await many<ClientFileRow>(raw.from('client_files').select('*').eq('id', fileId)))[0];
    if (file === undefined) throw new DataRefusal('NOT_FOUND', `No client file with id ${fileId}.`);
    const { error } = await raw.storage.from(CLIENT_FILES_BUCKET).remove([file.storage_path]);
    if (error != null) throw new Error(error.message);
    return deleted(raw.from('client_files').delete().eq('id', fileId));
  }
  const gone = removeById(demoState().clientFiles, fileId, 'client file');
  dropDemoClientFileLink(gone.storage_path);
  recordDemoAudit(actor, 'delete', 'client_files', fileId, gone, null);
  await settle(undefined);
}
