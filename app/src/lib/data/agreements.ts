// The studio side of the signing rail: agreement rows, their trail, the
// attached contract, the client's signature, the studio's countersignature
// and the owner's paper attestations. The read surface has no readers for
// these tables, so live mode goes through the raw client and demo mode works
// on the demo store's arrays, mirroring each stored procedure's refusals in
// the procedure's own order. Lifecycle moves are only ever the five staff
// procedures; nothing here writes a status. The local checks shared by both
// modes run before the one mode fork and are never stricter than the backend.
import type { SupabaseClient } from '@supabase/supabase-js';
import { base64ToBytes, bytesToBase64, bytesToBase64Url } from '@/lib/bytes';
import { houseDateTime, plural } from '@/lib/format';
import { demoPartnerTenant } from '@/lib/demo/readers';
import { demoState, type DemoState } from '@/lib/demo/state';
import {
  type AgreementStatus,
  type AgreementLanguage,
  type AgreementSubjectKind,
  type AgreementEventKind,
  LIVE_AGREEMENT_STATUSES,
  type AgreementRow,
  type AgreementEventRow,
  type AgreementSignatureRow,
  type AgreementStudioSignatureRow,
  type AgreementDocumentRow,
  type AgreementAttestationRow,
  type AgreementBundle,
} from '@/lib/agreement/rows';
import type { JsonObject, ProjectRow, TolvaranClient } from '@/lib/supabase';
import { AgreementRefusal, DataRefusal, type AgreementCode } from './errors';
import {
  isBlank,
  isDemo,
  many,
  maybe,
  newUuid,
  nowIso,
  requireActor,
  requireRaw,
  row,
  settle,
  type Actor,
} from './internal';
import { commercialTermsOf } from './partner';
import { requireTextLimits } from './textLimits';

// The row shapes belong to the agreement family (lib/agreement/rows), below
// both this module and the demo store that holds them; they are still
// exported from here.
export * from '@/lib/agreement/rows';

// ---- Inputs and constants --------------------------------------------------

/** What the PDF picker hands over. */
export interface AgreementDocumentInput {
  readonly filename: string;
  readonly byteSize: number;
  readonly sha256: string;
  readonly bytes: Uint8Array;
}

/** The typed name and the pad's PNG, as a data URL or bare base64. */
export interface StudioSignatureInput {
  readonly signerName: string;
  readonly signaturePng: string;
}

export interface AgreementDraftInput {
  readonly clientContact: string;
  readonly language?: AgreementLanguage;
}

export interface ContractInput {
  readonly subjectKind: AgreementSubjectKind;
  readonly title: string;
  readonly counterpartyName: string;
  readonly counterpartyContact: string;
  readonly counterpartyProfileId?: string | null;
  readonly counterpartyClientId?: string | null;
  readonly language?: AgreementLanguage;
}

export const AGREEMENT_WRITE_ROLES = ['owner', 'cm'] as const;
export const AGREEMENT_STUDIO_SIGN_ROLES = ['owner'] as const;
export const AGREEMENT_TTL_DAYS = { min: 1, max: 90, default: 14 } as const;
export const AGREEMENT_DOCUMENT_MIME = 'application/pdf';
export const AGREEMENT_DOCUMENT_MAX_BYTES = 10_485_760;
export const AGREEMENT_DOCUMENT_REPLACEABLE: readonly AgreementStatus[] = ['draft'];
export const AGREEMENT_SIGNATURE_MAX_BYTES = 524_288;

const DAY_MS = 86_400_000;
const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const DOCUMENT_COLUMNS = 'agreement_id,filename,mime,byte_size,sha256,uploaded_by,uploaded_at';
const STUDIO_SIGNATURE_COLUMNS = 'agreement_id,signer_name,signed_by,signed_at';
const COLLISION_INDEXES = ['agreements_project_version_idx', 'agreements_one_live_idx'];

// ---- Studio-signature refusals --------------------------------------------

export const AGREEMENT_STUDIO_CODES = {
  unsigned: 'AGR_UNSIGNED_STUDIO',
  role: 'AGR_STUDIO_ROLE',
  frozen: 'AGR_STUDIO_FROZEN',
} as const;
export type AgreementStudioCode = (typeof AGREEMENT_STUDIO_CODES)[keyof typeof AGREEMENT_STUDIO_CODES];

/** A studio-signature refusal, shaped like the backend's raise: "CODE: sentence". */
export class StudioSignatureRefusal extends Error {
  override readonly name = 'StudioSignatureRefusal';
  readonly agreement: AgreementStudioCode;
  /** The SQL state the backend raises it with. */
  readonly code: string;
  readonly hint: string | null;

  constructor(agreement: AgreementStudioCode, sentence: string, hint: string | null = null, code = 'P0001') {
    super(`${agreement}: ${sentence}`);
    this.agreement = agreement;
    this.code = code;
    this.hint = hint;
  }
}

// ---- Predictions and conversions ------------------------------------------

/** A signing link's lifetime in days: an integer 1..90. */
export function requireTtlDays(days: number): number {
  if (!Number.isInteger(days) || days < AGREEMENT_TTL_DAYS.min || days > AGREEMENT_TTL_DAYS.max) {
    throw new AgreementRefusal('AGR_TTL_RANGE', `A signing link lives between 1 and 90 days; ${days} was asked for.`);
  }
  return days;
}

const SHA_SHAPE = /^[0-9a-f]{64}$/;

export function requireDocumentSha(sha: string): string {
  if (typeof sha !== 'string' || !SHA_SHAPE.test(sha)) throw new AgreementRefusal('AGR_DOCUMENT_SHAPE');
  return sha;
}

export function requireAttachedDocument(document: AgreementDocumentRow | null): AgreementDocumentRow {
  if (document === null) {
    throw new DataRefusal(
      'AGREEMENT_DOCUMENT_MISSING',
      'There is no contract attached to this draft, so there is nothing to send and nothing to hash. Choose the exported PDF first.',
    );
  }
  return document;
}

const UNSIGNED_STUDIO_SENTENCE =
  'this agreement has no signature from the studio, and an agreement leaves the studio signed by both parties or not at all.';

export function requireStudioSignature(signature: AgreementStudioSignatureRow | null): AgreementStudioSignatureRow {
  if (signature === null) {
    throw new StudioSignatureRefusal(
      'AGR_UNSIGNED_STUDIO',
      UNSIGNED_STUDIO_SENTENCE,
      'The owner signs the draft here — name and drawn signature — and the send is then open to the owner or the CM alike.',
    );
  }
  return signature;
}

/** The creation race lost to one of the two unique indexes, as a refusal; anything else is not this. */
export function agreementVersionCollision(thrown: unknown): DataRefusal | null {
  if (thrown == null || typeof thrown !== 'object') return null;
  const { code, message } = thrown as { code?: unknown; message?: unknown };
  if (code !== '23505' || typeof message !== 'string') return null;
  if (!COLLISION_INDEXES.some((index) => message.includes(index))) return null;
  return new DataRefusal(
    'AGREEMENT_LIVE_EXISTS',
    'An agreement for this project was created a moment ago in another session, so this screen is stale. Reload and pick up from what exists now.',
    'The (project_id, version) and one-live UNIQUE indexes are the enforcement; this session lost the race to them.',
  );
}

export function describeBytes(count: number): string {
  // Under 1024 the count is written out ungrouped: "1023 bytes".
  if (count < 1024) return `${count} ${plural(count, 'byte')}`;
  if (count < 1_048_576) return `${Math.round(count / 1024)} KB`;
  return `${(count / 1_048_576).toFixed(1)} MB`;
}

/** The backend's bytea wire form ("\x" and hex) decoded; any other shape is null. */
export function bytesFromBytea(value: unknown): Uint8Array | null {
  if (typeof value !== 'string' || !value.startsWith('\\x')) return null;
  const hex = value.slice(2);
  if (hex.length === 0 || hex.length % 2 !== 0 || !/^[0-9a-fA-F]+$/.test(hex)) return null;
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; i += 1) bytes[i] = Number.parseInt(hex.slice(i * 2, i * 2 + 2), 16);
  return bytes;
}

export function byteaHex(bytes: Uint8Array): string {
  let out = '\\x';
  for (const byte of bytes) out += byte.toString(16).padStart(2, '0');
  return out;
}

const PNG_DATA_URL = 'data:image/png;base64,';

export function pngDataUrlFromBytea(value: unknown): string | null {
  const bytes = bytesFromBytea(value);
  return bytes === null ? null : PNG_DATA_URL + bytesToBase64(bytes);
}

/** The first bundle whose row is live, in the input's (newest-first) order. */
export function liveAgreement(bundles: readonly AgreementBundle[]): AgreementBundle | null {
  return bundles.find((bundle) => LIVE_AGREEMENT_STATUSES.includes(bundle.agreement.status)) ?? null;
}

// ---- Shared pieces ---------------------------------------------------------

const byText = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

function bundlesOf(
  agreements: readonly AgreementRow[],
  events: readonly AgreementEventRow[],
  signatures: readonly AgreementSignatureRow[],
): AgreementBundle[] {
  return agreements.map((agreement) => ({
    agreement,
    events: events.filter((event) => event.agreement_id === agreement.id),
    signature: signatures.find((signature) => signature.agreement_id === agreement.id) ?? null,
  }));
}

// The events and signatures of a set of agreements, read together.
async function liveBundles(raw: SupabaseClient, agreements: readonly AgreementRow[]): Promise<AgreementBundle[]> {
  if (agreements.length === 0) return [];
  const ids = agreements.map((agreement) => agreement.id);
  const [events, signatures] = await Promise.all([
    many<AgreementEventRow>(raw.from('agreement_events').select('*').in('agreement_id', ids).order('at', { ascending: true })),
    many<AgreementSignatureRow>(raw.from('agreement_signatures').select('*').in('agreement_id', ids)),
  ]);
  return bundlesOf(agreements, events, signatures);
}

// The backend shows a partner only the signed contracts that name them; staff read every row.
function demoVisibleAgreements(): AgreementRow[] {
  const state = demoState();
  if (state.actingRole !== 'partner') return [...state.agreements];
  const tenant = demoPartnerTenant();
  return state.agreements.filter((agreement) => agreement.counterparty_profile_id === tenant && agreement.status === 'signed');
}

// A partner session asks for its own contracts; in demo mode that is the portal's tenant.
function demoCounterparty(profileId: string): string | null {
  return demoState().actingRole === 'partner' ? demoPartnerTenant() : profileId;
}

function demoBundles(agreements: readonly AgreementRow[]): AgreementBundle[] {
  const state = demoState();
  const events = [...state.agreementEvents].sort((a, b) => byText(a.at, b.at));
  return bundlesOf(agreements, events, state.agreementSignatures);
}

// The blob and studio tables answer only the owner and the Client Manager.
function demoMayReadPrivate(): boolean {
  const role = demoState().actingRole;
  return role === 'owner' || role === 'cm';
}

const newestCreatedFirst = (a: AgreementRow, b: AgreementRow) => byText(b.created_at, a.created_at);

// ---- Demo studio signatures -----------------------------------------------

interface DemoStudioSignature {
  readonly row: AgreementStudioSignatureRow;
  readonly base64: string;
}

/** A small PNG of a pen stroke: the seeded countersignature. */
const DEMO_STUDIO_STROKE_PNG =
  'iVBORw0KGgoAAAANSUhEUgAAABgAAAAICAYAAADjoT9jAAAAL0lEQVR42mNgYGD4D8U0B/8ptOw/NS37Tw1LCFlGVUtwWUYTSygNRgZ6BCP1LAMAnPQf4XFQTnoAAAAASUVORK5CYII=';
const DEMO_STUDIO_SIGNER = 'Maya Tolvaran';

// Kept beside the state object, so a demo reset (a new state) drops them.
const demoStudioSignatures = new WeakMap<DemoState, Map<string, DemoStudioSignature>>();

function studioSignaturesOf(state: DemoState): Map<string, DemoStudioSignature> {
  let map = demoStudioSignatures.get(state);
  if (map === undefined) {
    // The backend never lets an unsigned agreement leave the studio, so every
    // seeded row past draft carries a countersignature.
    map = new Map();
    for (const agreement of state.agreements) {
      if (agreement.status === 'draft') continue;
      map.set(agreement.id, {
        row: {
          agreement_id: agreement.id,
          signer_name: DEMO_STUDIO_SIGNER,
          signed_by: agreement.created_by,
          signed_at: agreement.sent_at ?? agreement.created_at,
        },
        base64: DEMO_STUDIO_STROKE_PNG,
      });
    }
    demoStudioSignatures.set(state, map);
  }
  return map;
}

/** The backend's token: 256 random bits in base64url without padding. */
function mintToken(): string {
  const bytes = new Uint8Array(32);
  globalThis.crypto.getRandomValues(bytes);
  return bytesToBase64Url(bytes);
}

function demoEvent(agreementId: string, kind: AgreementEventKind, actor: Actor, detail: JsonObject = {}): void {
  demoState().agreementEvents.push({
    id: newUuid(),
    agreement_id: agreementId,
    kind,
    at: nowIso(),
    actor_id: actor.userId,
    ip: null,
    user_agent: null,
    detail,
  });
}

function demoFind(agreementId: string): AgreementRow {
  const found = demoState().agreements.find((agreement) => agreement.id === agreementId);
  if (found === undefined) throw new AgreementRefusal('AGR_NOT_FOUND', `no agreement with id ${agreementId}.`);
  return found;
}

type FreshDraftColumns =
  | 'status'
  | 'token'
  | 'token_expires_at'
  | 'document_sha256'
  | 'created_at'
  | 'updated_at'
  | 'sent_at'
  | 'viewed_at'
  | 'signed_at'
  | 'declined_at'
  | 'voided_at';

/** Stores a new draft in the demo: a fresh link token, no document, no lifecycle stamp yet; its creation recorded. */
function pushDemoDraft(columns: Omit<AgreementRow, FreshDraftColumns>, actor: Actor): Promise<AgreementRow> {
  const at = nowIso();
  const created: AgreementRow = {
    ...columns,
    status: 'draft',
    token: mintToken(),
    token_expires_at: null,
    document_sha256: null,
    created_at: at,
    updated_at: at,
    sent_at: null,
    viewed_at: null,
    signed_at: null,
    declined_at: null,
    voided_at: null,
  };
  demoState().agreements.push(created);
  demoEvent(created.id, 'created', actor);
  return settle(created);
}

function demoReplace(id: string, patch: Partial<AgreementRow>): AgreementRow {
  const rows = demoState().agreements;
  const index = rows.findIndex((candidate) => candidate.id === id);
  const next: AgreementRow = { ...rows[index]!, ...patch, updated_at: nowIso() };
  rows[index] = next;
  return next;
}

// ---- Reads -----------------------------------------------------------------

/** The project's agreements (of one kind when given), newest version first, each with its trail and signature. */
export async function listAgreements(
  client: TolvaranClient,
  projectId: string,
  subjectKind?: AgreementSubjectKind,
): Promise<AgreementBundle[]> {
  if (isDemo(client)) {
    const rows = demoVisibleAgreements()
      .filter((agreement) => agreement.project_id === projectId)
      .filter((agreement) => subjectKind === undefined || agreement.subject_kind === subjectKind)
      .sort((a, b) => b.version - a.version);
    return settle(demoBundles(rows));
  }
  const raw = requireRaw(client);
  let query = raw.from('agreements').select('*').eq('project_id', projectId);
  if (subjectKind !== undefined) query = query.eq('subject_kind', subjectKind);
  const rows = await many<AgreementRow>(query.order('version', { ascending: false }));
  return liveBundles(raw, rows);
}

/** Every agreement the caller may see (of one kind when given), newest first; the row policies decide what each role sees. */
export async function listContracts(client: TolvaranClient, subjectKind?: AgreementSubjectKind): Promise<AgreementBundle[]> {
  if (isDemo(client)) {
    const rows = demoVisibleAgreements()
      .filter((agreement) => subjectKind === undefined || agreement.subject_kind === subjectKind)
      .sort(newestCreatedFirst);
    return settle(demoBundles(rows));
  }
  const raw = requireRaw(client);
  let query = raw.from('agreements').select('*');
  if (subjectKind !== undefined) query = query.eq('subject_kind', subjectKind);
  const rows = await many<AgreementRow>(query.order('created_at', { ascending: false }));
  return liveBundles(raw, rows);
}

/** The agreements naming one profile as the other side, newest first. */
export async function listAgreementsForCounterparty(client: TolvaranClient, profileId: string): Promise<AgreementBundle[]> {
  if (isDemo(client)) {
    const subject = demoCounterparty(profileId);
    const rows = demoVisibleAgreements()
      .filter((agreement) => agreement.counterparty_profile_id === subject)
      .sort(newestCreatedFirst);
    return settle(demoBundles(rows));
  }
  const raw = requireRaw(client);
  const rows = await many<AgreementRow>(
    raw.from('agreements').select('*').eq('counterparty_profile_id', profileId).order('created_at', { ascending: false }),
  );
  return liveBundles(raw, rows);
}

/** The project's paper-signature attestations, newest first by creation and then id: the order the gate takes the latest in. */
export async function listAgreementAttestations(
  client: TolvaranClient,
  projectId: string,
): Promise<AgreementAttestationRow[]> {
  if (isDemo(client)) {
    const state = demoState();
    // Readable by any staff profile; a partner reads none.
    const rows =
      state.actingRole === 'partner'
        ? []
        : state.agreementAttestations
            .filter((row) => row.project_id === projectId)
            .sort((a, b) => byText(b.created_at, a.created_at) || byText(b.id, a.id));
    return settle(rows);
  }
  return many<AgreementAttestationRow>(
    requireRaw(client)
      .from('agreement_attestations')
      .select('*')
      .eq('project_id', projectId)
      .order('created_at', { ascending: false })
      .order('id', { ascending: false }),
  );
}

function documentRowOf(stored: AgreementDocumentRow): AgreementDocumentRow {
  return {
    agreement_id: stored.agreement_id,
    filename: stored.filename,
    mime: stored.mime,
    byte_size: stored.byte_size,
    sha256: stored.sha256,
    uploaded_by: stored.uploaded_by,
    uploaded_at: stored.uploaded_at,
  };
}

/** The attached contract's record, without its bytes; null when none is attached or the caller may not read it. */
export async function readAgreementDocument(client: TolvaranClient, agreementId: string): Promise<AgreementDocumentRow | null> {
  if (isDemo(client)) {
    const stored = demoMayReadPrivate() ? demoState().agreementDocuments.find((d) => d.agreement_id === agreementId) : undefined;
    return settle(stored === undefined ? null : documentRowOf(stored));
  }
  return maybe<AgreementDocumentRow>(
    requireRaw(client).from('agreement_documents').select(DOCUMENT_COLUMNS).eq('agreement_id', agreementId).maybeSingle(),
  );
}

/** The attached contract's stored bytes, or null. */
export async function readAgreementDocumentBytes(client: TolvaranClient, agreementId: string): Promise<Uint8Array | null> {
  if (isDemo(client)) {
    const stored = demoMayReadPrivate() ? demoState().agreementDocuments.find((d) => d.agreement_id === agreementId) : undefined;
    return settle(stored === undefined ? null : base64ToBytes(stored.base64));
  }
  const found = await maybe<{ bytes: unknown }>(
    requireRaw(client).from('agreement_documents').select('bytes').eq('agreement_id', agreementId).maybeSingle(),
  );
  return found === null ? null : bytesFromBytea(found.bytes);
}

/** The client's drawn signature as a PNG data URL, or null. */
export async function readSignatureImage(client: TolvaranClient, signatureId: string): Promise<string | null> {
  if (isDemo(client)) {
    const blob = demoMayReadPrivate() ? demoState().agreementSignatureBlobs.find((b) => b.signature_id === signatureId) : undefined;
    return settle(blob === undefined ? null : PNG_DATA_URL + blob.base64);
  }
  const found = await maybe<{ bytes: unknown }>(
    requireRaw(client).from('agreement_signature_blobs').select('bytes').eq('signature_id', signatureId).maybeSingle(),
  );
  return found === null ? null : pngDataUrlFromBytea(found.bytes);
}

export async function readStudioSignature(client: TolvaranClient, agreementId: string): Promise<AgreementStudioSignatureRow | null> {
  if (isDemo(client)) {
    const stored = demoMayReadPrivate() ? studioSignaturesOf(demoState()).get(agreementId) : undefined;
    return settle(stored === undefined ? null : stored.row);
  }
  return maybe<AgreementStudioSignatureRow>(
    requireRaw(client)
      .from('agreement_studio_signatures')
      .select(STUDIO_SIGNATURE_COLUMNS)
      .eq('agreement_id', agreementId)
      .maybeSingle(),
  );
}

export async function readStudioSignatureImage(client: TolvaranClient, agreementId: string): Promise<string | null> {
  if (isDemo(client)) {
    const stored = demoMayReadPrivate() ? studioSignaturesOf(demoState()).get(agreementId) : undefined;
    return settle(stored === undefined ? null : PNG_DATA_URL + stored.base64);
  }
  const found = await maybe<{ bytes: unknown }>(
    requireRaw(client).from('agreement_studio_signatures').select('bytes').eq('agreement_id', agreementId).maybeSingle(),
  );
  return found === null ? null : pngDataUrlFromBytea(found.bytes);
}

/** Which of the given agreements carry a studio signature; no ids asks nothing. */
export async function listStudioSignedIds(client: TolvaranClient, agreementIds: readonly string[]): Promise<Set<string>> {
  if (agreementIds.length === 0) return settle(new Set());
  if (isDemo(client)) {
    const map = demoMayReadPrivate() ? studioSignaturesOf(demoState()) : new Map<string, DemoStudioSignature>();
    return settle(new Set(agreementIds.filter((id) => map.has(id))));
  }
  const rows = await many<{ agreement_id: string }>(
    requireRaw(client).from('agreement_studio_signatures').select('agreement_id').in('agreement_id', [...agreementIds]),
  );
  return new Set(rows.map((found) => found.agreement_id));
}

// ---- Local checks ----------------------------------------------------------

async function requireAgreementWriter(client: TolvaranClient): Promise<Actor> {
  const actor = await requireActor(client);
  if (!(AGREEMENT_WRITE_ROLES as readonly string[]).includes(actor.role)) {
    throw new AgreementRefusal(
      'AGR_ROLE',
      `a ${actor.role} may not move a client agreement — that belongs to the owner or the Client Manager.`,
      'Migration 0012’s agreement_require_staff() is the enforcement; this is the prediction.',
    );
  }
  return actor;
}

const isPrice = (value: unknown): boolean => typeof value === 'number' && Number.isFinite(value) && value >= 0;

function requireCopiedTerms(project: ProjectRow): void {
  const terms = commercialTermsOf(project);
  if (terms.currency !== null && !/^[A-Z]{3}$/.test(terms.currency)) {
    throw new DataRefusal('CURRENCY_SHAPE', `“${terms.currency}” is not an ISO 4217 currency code. Three letters — ILS, USD, EUR.`);
  }
  if (terms.clientSetupPrice !== null && !isPrice(terms.clientSetupPrice)) {
    throw new DataRefusal('PRICE_NEGATIVE', 'A setup price copied from the project has to be a non-negative number.');
  }
  if (terms.clientMonthlyPrice !== null && !isPrice(terms.clientMonthlyPrice)) {
    throw new DataRefusal('PRICE_NEGATIVE', 'A monthly price copied from the project has to be a non-negative number.');
  }
}

const BLANK_CONTACT = 'The contact is where the one-time signing code goes, so it cannot be blank.';

function requireContact(contact: string): string {
  if (isBlank(contact)) throw new DataRefusal('AGREEMENT_FIELD_BLANK', BLANK_CONTACT);
  requireTextLimits('agreements', { client_contact: contact });
  return contact.trim();
}

// eslint-disable-next-line no-control-regex
const FILENAME_FORBIDDEN = /[/\\\u0000-\u001f\u007f]/;

function requireDocumentInput(input: AgreementDocumentInput): void {
  const name = input.filename;
  if (typeof name !== 'string' || name.trim() === '' || [...name].length > 255 || FILENAME_FORBIDDEN.test(name)) {
    throw new DataRefusal(
      'AGREEMENT_FIELD_BLANK',
      'That filename is not one the record can carry — it must be plain text, at most 255 characters, and contain no slashes.',
    );
  }
  const count = input.bytes?.length ?? 0;
  if (!(input.byteSize > 0) || count === 0) throw new DataRefusal('EMPTY_FILE', 'That file is empty — there is no contract in it.');
  const largest = Math.max(input.byteSize, count);
  if (largest > AGREEMENT_DOCUMENT_MAX_BYTES) {
    throw new DataRefusal(
      'AGREEMENT_DOCUMENT_TOO_LARGE',
      `That PDF is ${describeBytes(largest)}, over the ${describeBytes(AGREEMENT_DOCUMENT_MAX_BYTES)} limit for an attached contract.`,
    );
  }
  if (input.byteSize !== count) {
    throw new DataRefusal(
      'AGREEMENT_DOCUMENT_SHA_SHAPE',
      `The picker reported ${describeBytes(input.byteSize)} but handed over ${describeBytes(count)}. Nothing was attached — a record that misdescribes its own file is worse than none.`,
    );
  }
  if (typeof input.sha256 !== 'string' || !SHA_SHAPE.test(input.sha256)) {
    throw new DataRefusal(
      'AGREEMENT_DOCUMENT_SHA_SHAPE',
      'The document hash is not 64 lowercase hex characters, so it is not a SHA-256 of anything this app can verify later.',
    );
  }
}

function requireSignaturePng(png: string): Uint8Array {
  let text = (png ?? '').trim();
  if (text.startsWith(PNG_DATA_URL)) text = text.slice(PNG_DATA_URL.length);
  text = text.replace(/\s+/g, '');
  if (text === '') throw new DataRefusal('EMPTY_FILE', 'Nothing was drawn in the signature box, so there is no signature to record.');
  const bytes = base64ToBytes(text);
  if (bytes === null) throw new DataRefusal('MIME_NOT_ALLOWED', 'That signature did not arrive as a readable PNG, so nothing was recorded.');
  if (bytes.length < PNG_SIGNATURE.length || PNG_SIGNATURE.some((byte, i) => bytes[i] !== byte)) {
    throw new DataRefusal('MIME_NOT_ALLOWED', 'That signature is not a PNG. The signature box exports one; nothing else is accepted.');
  }
  if (bytes.length > AGREEMENT_SIGNATURE_MAX_BYTES) {
    throw new DataRefusal(
      'FILE_TOO_LARGE',
      `That signature is ${describeBytes(bytes.length)}, over the ${describeBytes(AGREEMENT_SIGNATURE_MAX_BYTES)} ceiling a drawn signature has.`,
    );
  }
  return bytes;
}

const reasonOf = (reason: string | null | undefined): string | null => (isBlank(reason) ? null : reason!.trim());

// ---- Creation --------------------------------------------------------------

async function withCollisionMapped<T>(write: () => Promise<T>): Promise<T> {
  try {
    return await write();
  } catch (thrown) {
    throw agreementVersionCollision(thrown) ?? thrown;
  }
}

type NewAgreementColumns = Pick<
  AgreementRow,
  | 'project_id'
  | 'subject_kind'
  | 'counterparty_profile_id'
  | 'counterparty_client_id'
  | 'project_name'
  | 'client_name'
  | 'client_contact'
  | 'currency'
  | 'setup_price'
  | 'monthly_price'
  | 'deadline'
  | 'scope_summary'
  | 'terms_text'
  | 'language'
  | 'created_by'
>;

// The version-1 insert; the backend fills id, version, status, token and terms_version.
async function insertAgreement(client: TolvaranClient, actor: Actor, columns: NewAgreementColumns): Promise<AgreementRow> {
  if (!isDemo(client)) {
    return row<AgreementRow>(requireRaw(client).from('agreements').insert(columns).select().single());
  }
  return pushDemoDraft({ ...columns, id: newUuid(), version: 1, supersedes_id: null, terms_version: 'mou-1.0' }, actor);
}

/** A project's new draft: version 1 on an empty chain, or the next version after a closed one, reset to the project as it is now. */
export async function createAgreementDraft(
  client: TolvaranClient,
  project: ProjectRow,
  input: AgreementDraftInput,
): Promise<AgreementRow> {
  const actor = await requireAgreementWriter(client);
  if (isBlank(project.client_name) || isBlank(input.clientContact)) {
    throw new DataRefusal(
      'AGREEMENT_FIELD_BLANK',
      'An agreement names a client and the contact the one-time code goes to — neither can be blank.',
    );
  }
  requireTextLimits('agreements', { client_contact: input.clientContact });
  requireCopiedTerms(project);
  if (isDemo(client) && !demoState().projects.some((candidate) => candidate.id === project.id)) {
    throw new DataRefusal('NOT_FOUND', `No project with id ${project.id}.`);
  }
  const chain = await listAgreements(client, project.id);
  const live = liveAgreement(chain);
  if (live !== null) {
    throw new DataRefusal(
      'AGREEMENT_LIVE_EXISTS',
      `This project already has a live agreement (v${live.agreement.version}, ${live.agreement.status}). Void or supersede it first.`,
    );
  }
  const terms = commercialTermsOf(project);
  const contact = input.clientContact.trim();
  const language = input.language ?? 'he';
  const current = {
    project_name: project.name,
    client_name: project.client_name,
    client_contact: contact,
    currency: terms.currency,
    setup_price: terms.clientSetupPrice,
    monthly_price: terms.clientMonthlyPrice,
    deadline: project.deadline ?? null,
    scope_summary: '',
    terms_text: '',
    language,
  };
  const top = chain[0];
  if (top === undefined) {
    return withCollisionMapped(() =>
      insertAgreement(client, actor, {
        ...current,
        project_id: project.id,
        subject_kind: 'client',
        counterparty_profile_id: null,
        counterparty_client_id: project.client_id ?? null,
        created_by: actor.userId,
      }),
    );
  }
  return withCollisionMapped(async () => {
    const minted = await supersedeAgreement(
      client,
      top.agreement.id,
      top.agreement.status === 'declined' ? 'replaced after decline' : undefined,
    );
    // The rebirth: the new draft describes the project as it is today.
    const reset = { ...current, terms_version: 'mou-1.0' };
    if (!isDemo(client)) {
      return row<AgreementRow>(requireRaw(client).from('agreements').update(reset).eq('id', minted.id).select().single());
    }
    return settle(demoReplace(minted.id, reset));
  });
}

/** A version-1 draft with no project: a partner, employment or internal contract, or a client contract for a change order. */
export async function createContract(client: TolvaranClient, input: ContractInput): Promise<AgreementRow> {
  const actor = await requireAgreementWriter(client);
  if (isBlank(input.title) || isBlank(input.counterpartyName)) {
    throw new DataRefusal(
      'AGREEMENT_FIELD_BLANK',
      'A contract needs a title and the name of the party it is with — neither can be blank.',
    );
  }
  if (isBlank(input.counterpartyContact)) {
    throw new DataRefusal(
      'AGREEMENT_FIELD_BLANK',
      'A contract needs somewhere to send the one-time signing code.',
      '`client_contact` is that address, and 0012’s btrim() CHECK refuses a blank one.',
    );
  }
  requireTextLimits('agreements', {
    project_name: input.title,
    client_name: input.counterpartyName,
    client_contact: input.counterpartyContact,
  });
  return withCollisionMapped(() =>
    insertAgreement(client, actor, {
      project_id: null,
      subject_kind: input.subjectKind,
      counterparty_profile_id: input.counterpartyProfileId ?? null,
      counterparty_client_id: input.counterpartyClientId ?? null,
      project_name: input.title.trim(),
      client_name: input.counterpartyName.trim(),
      client_contact: input.counterpartyContact.trim(),
      currency: null,
      setup_price: null,
      monthly_price: null,
      deadline: null,
      scope_summary: '',
      terms_text: '',
      language: input.language ?? 'he',
      created_by: actor.userId,
    }),
  );
}

// ---- Draft edits -----------------------------------------------------------

async function updateDraft(
  client: TolvaranClient,
  agreementId: string,
  patch: Partial<AgreementRow>,
  frozenSentence: (found: AgreementRow) => string,
): Promise<AgreementRow> {
  if (!isDemo(client)) {
    return row<AgreementRow>(requireRaw(client).from('agreements').update(patch).eq('id', agreementId).select().single());
  }
  const found = demoFind(agreementId);
  if (found.status !== 'draft') throw new AgreementRefusal('AGR_FROZEN', frozenSentence(found));
  return settle(demoReplace(agreementId, patch));
}

export async function setAgreementContact(client: TolvaranClient, agreementId: string, contact: string): Promise<AgreementRow> {
  await requireAgreementWriter(client);
  const trimmed = requireContact(contact);
  return updateDraft(
    client,
    agreementId,
    { client_contact: trimmed },
    (found) => `agreement v${found.version} is ${found.status} and its content is the document the client was sent.`,
  );
}

export async function setAgreementLanguage(
  client: TolvaranClient,
  agreementId: string,
  language: AgreementLanguage,
): Promise<AgreementRow> {
  await requireAgreementWriter(client);
  return updateDraft(
    client,
    agreementId,
    { language },
    (found) =>
      `agreement v${found.version} is ${found.status} and its content — the signing page's language included — is the document the client was sent.`,
  );
}

/** Attaches (or replaces) the contract PDF; the picker's hash is carried as it is and the backend re-verifies it. */
export async function putAgreementDocument(
  client: TolvaranClient,
  agreementId: string,
  input: AgreementDocumentInput,
): Promise<AgreementDocumentRow> {
  const actor = await requireAgreementWriter(client);
  requireDocumentInput(input);
  const record = {
    agreement_id: agreementId,
    filename: input.filename,
    mime: AGREEMENT_DOCUMENT_MIME,
    byte_size: input.byteSize,
    sha256: input.sha256,
    uploaded_by: actor.userId,
  };
  if (!isDemo(client)) {
    return row<AgreementDocumentRow>(
      requireRaw(client)
        .from('agreement_documents')
        .upsert({ ...record, bytes: byteaHex(input.bytes) }, { onConflict: 'agreement_id' })
        .select(DOCUMENT_COLUMNS)
        .single(),
    );
  }
  const found = demoFind(agreementId);
  if (!AGREEMENT_DOCUMENT_REPLACEABLE.includes(found.status)) {
    throw new AgreementRefusal(
      'AGR_DOCUMENT_FROZEN',
      `agreement v${found.version} is ${found.status} — the document a client was sent is not replaced. Supersede it to issue a different contract.`,
    );
  }
  const stored = { ...record, uploaded_at: nowIso(), base64: bytesToBase64(input.bytes) };
  const documents = demoState().agreementDocuments;
  const index = documents.findIndex((document) => document.agreement_id === agreementId);
  if (index < 0) documents.push(stored);
  else documents[index] = stored;
  return settle(documentRowOf(stored));
}

/** The owner's countersignature on a draft; signing again restamps it. */
export async function putStudioSignature(
  client: TolvaranClient,
  agreementId: string,
  input: StudioSignatureInput,
): Promise<AgreementStudioSignatureRow> {
  const actor = await requireActor(client);
  if (!(AGREEMENT_STUDIO_SIGN_ROLES as readonly string[]).includes(actor.role)) {
    throw new StudioSignatureRefusal(
      'AGR_STUDIO_ROLE',
      `signing on behalf of the studio is the owner's, and you are a ${actor.role}.`,
      'A Client Manager prepares and sends the agreement; countersigning it binds the studio, so it belongs to the owner.',
      '42501',
    );
  }
  const name = (input.signerName ?? '').trim();
  if (name === '' || [...name].length > 200) {
    throw new DataRefusal(
      'AGREEMENT_FIELD_BLANK',
      'A signature carries the name of the person who signed — not blank, and not longer than 200 characters.',
    );
  }
  const bytes = requireSignaturePng(input.signaturePng);
  const signature: AgreementStudioSignatureRow = {
    agreement_id: agreementId,
    signer_name: name,
    signed_by: actor.userId,
    signed_at: nowIso(),
  };
  if (!isDemo(client)) {
    return row<AgreementStudioSignatureRow>(
      requireRaw(client)
        .from('agreement_studio_signatures')
        .upsert({ ...signature, bytes: byteaHex(bytes) }, { onConflict: 'agreement_id' })
        .select(STUDIO_SIGNATURE_COLUMNS)
        .single(),
    );
  }
  const found = demoFind(agreementId);
  if (found.status !== 'draft') {
    throw new StudioSignatureRefusal(
      'AGR_STUDIO_FROZEN',
      `agreement v${found.version} is ${found.status} — the studio's signature is part of what the client was sent, and it cannot be redrawn or removed.`,
      'Supersede it — the next version opens as a draft, which the owner signs afresh.',
      '42501',
    );
  }
  studioSignaturesOf(demoState()).set(agreementId, { row: signature, base64: bytesToBase64(bytes) });
  return settle(signature);
}

// ---- The five moves --------------------------------------------------------

function callProcedure(client: TolvaranClient, name: string, args: Record<string, unknown>): Promise<AgreementRow> {
  return row<AgreementRow>(requireRaw(client).rpc(name, args).single());
}

// The demo half of a move: the caller's role and the row, as the procedure resolves them first.
async function demoMove(client: TolvaranClient, agreementId: string): Promise<{ actor: Actor; found: AgreementRow }> {
  const actor = await requireAgreementWriter(client);
  return { actor, found: demoFind(agreementId) };
}

function refuse(code: AgreementCode, sentence: string, hint: string | null = null): never {
  throw new AgreementRefusal(code, sentence, hint);
}

function refuseSigned(found: AgreementRow, tail: string): void {
  if (found.status === 'signed') refuse('AGR_ALREADY_SIGNED', `agreement v${found.version} is signed and ${tail}.`);
}

const expiryAfter = (days: number) => new Date(Date.now() + days * DAY_MS).toISOString();
const receivedByClient = (status: AgreementStatus) => status === 'sent' || status === 'viewed';

/** Freezes the document's hash onto the row and opens the signing link for the given days. */
export async function sendAgreement(
  client: TolvaranClient,
  agreementId: string,
  documentSha256: string,
  validDays: number = AGREEMENT_TTL_DAYS.default,
): Promise<AgreementRow> {
  requireDocumentSha(documentSha256);
  requireTtlDays(validDays);
  if (!isDemo(client)) {
    return callProcedure(client, 'send_agreement', {
      p_agreement_id: agreementId,
      p_document_sha256: documentSha256,
      p_valid_days: validDays,
    });
  }
  const { actor, found } = await demoMove(client, agreementId);
  const n = found.version;
  refuseSigned(found, 'does not move again');
  if (found.status === 'void' || found.status === 'declined') refuse('AGR_VOIDED', `agreement v${n} is ${found.status} — supersede it instead.`);
  if (found.status !== 'draft') {
    refuse(
      'AGR_ALREADY_SENT',
      `agreement v${n} left the studio at ${houseDateTime(found.sent_at)}.`,
      'Rotate the link if it needs resending; supersede it if the terms changed.',
    );
  }
  if (!studioSignaturesOf(demoState()).has(agreementId)) {
    throw new StudioSignatureRefusal(
      'AGR_UNSIGNED_STUDIO',
      `agreement v${n} has no signature from the studio, and an agreement leaves the studio signed by both parties or not at all.`,
    );
  }
  const sent = demoReplace(agreementId, {
    status: 'sent',
    sent_at: nowIso(),
    document_sha256: documentSha256,
    token_expires_at: expiryAfter(validDays),
  });
  demoEvent(agreementId, 'sent', actor);
  return settle(sent);
}

export async function voidAgreement(client: TolvaranClient, agreementId: string, reason?: string | null): Promise<AgreementRow> {
  const note = reasonOf(reason);
  if (!isDemo(client)) return callProcedure(client, 'void_agreement', { p_agreement_id: agreementId, p_reason: note });
  const { actor, found } = await demoMove(client, agreementId);
  refuseSigned(found, 'is ended by a new one, not by a flag');
  if (found.status === 'void') refuse('AGR_VOIDED', `agreement v${found.version} is already void.`);
  const voided = demoReplace(agreementId, { status: 'void', voided_at: nowIso() });
  demoEvent(agreementId, 'voided', actor, note === null ? {} : { reason: note });
  return settle(voided);
}

export async function declineAgreement(client: TolvaranClient, agreementId: string, reason?: string | null): Promise<AgreementRow> {
  const note = reasonOf(reason);
  if (!isDemo(client)) return callProcedure(client, 'decline_agreement', { p_agreement_id: agreementId, p_reason: note });
  const { actor, found } = await demoMove(client, agreementId);
  refuseSigned(found, 'cannot then be declined');
  if (!receivedByClient(found.status)) {
    refuse(
      'AGR_NOT_SIGNABLE',
      `agreement v${found.version} is ${found.status} — only an agreement the client actually received can be declined.`,
    );
  }
  const declined = demoReplace(agreementId, { status: 'declined', declined_at: nowIso() });
  demoEvent(agreementId, 'declined', actor, { reason: note ?? 'declined by client' });
  return settle(declined);
}

/** A new link and expiry for a sent agreement; the old link dies with it. */
export async function rotateAgreementToken(
  client: TolvaranClient,
  agreementId: string,
  validDays: number = AGREEMENT_TTL_DAYS.default,
): Promise<AgreementRow> {
  requireTtlDays(validDays);
  if (!isDemo(client)) {
    return callProcedure(client, 'rotate_agreement_token', { p_agreement_id: agreementId, p_valid_days: validDays });
  }
  const { actor, found } = await demoMove(client, agreementId);
  refuseSigned(found, 'has nothing left to sign with a new link');
  if (!receivedByClient(found.status)) {
    refuse(
      'AGR_NOT_SIGNABLE',
      `agreement v${found.version} is ${found.status} — a link is rotated, not invented.`,
      'A draft has no link yet; send it. A void or declined one is history; supersede it.',
    );
  }
  const rotated = demoReplace(agreementId, { token: mintToken(), token_expires_at: expiryAfter(validDays) });
  demoEvent(agreementId, 'token_rotated', actor);
  return settle(rotated);
}

/** Voids the row (unless it already is) and opens the next version as a draft; answers the new draft. */
export async function supersedeAgreement(
  client: TolvaranClient,
  agreementId: string,
  reason?: string | null,
): Promise<AgreementRow> {
  const note = reasonOf(reason);
  if (!isDemo(client)) return callProcedure(client, 'supersede_agreement', { p_agreement_id: agreementId, p_reason: note });
  const { actor, found } = await demoMove(client, agreementId);
  // A void row is buried once another row names it as the version it replaced.
  if (found.status === 'void' && demoState().agreements.some((other) => other.supersedes_id === found.id)) {
    refuse(
      'AGR_VOIDED',
      `agreement v${found.version} is void and was already replaced; supersede the chain's newest version instead.`,
    );
  }
  // Void first: the one-live rule is checked per statement.
  if (found.status !== 'void') {
    demoReplace(agreementId, { status: 'void', voided_at: nowIso() });
    demoEvent(agreementId, 'voided', actor, { reason: 'superseded', note });
  }
  return pushDemoDraft(
    { ...found, id: newUuid(), version: found.version + 1, supersedes_id: found.id, created_by: actor.userId },
    actor,
  );
}
