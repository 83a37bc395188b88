// The agreement family's readers. The read surface has no readers for these
// tables, so live mode reads through the raw client and demo mode filters the
// demo store's arrays the same way, in the same order.
import type { SupabaseClient } from '@supabase/supabase-js';
import type {
  AgreementAttestationRow,
  AgreementEventRow,
  AgreementRow,
  AgreementSignatureRow,
  AgreementSubjectKind,
} from '@/lib/demo/agreementRows';
import { demoState } from '@/lib/demo/state';
import type { TolvaranClient } from '@/lib/supabase';
import { isDemo, many, requireRaw, settle } from './internal';

export type {
  AgreementAttestationRow,
  AgreementEventRow,
  AgreementRow,
  AgreementSignatureRow,
  AgreementStatus,
  AgreementSubjectKind,
  AgreementEventKind,
  AgreementLanguage,
} from '@/lib/demo/agreementRows';

/** One agreement with its trail (oldest first) and the client's signature, if any. */
export interface AgreementBundle {
  readonly agreement: AgreementRow;
  readonly events: readonly AgreementEventRow[];
  readonly signature: AgreementSignatureRow | null;
}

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
  return state.agreements.filter(
    (agreement) => agreement.counterparty_profile_id === state.signedInId && agreement.status === 'signed',
  );
}

function demoBundles(agreements: readonly AgreementRow[]): AgreementBundle[] {
  const state = demoState();
  const events = [...state.agreementEvents].sort((a, b) => byText(a.at, b.at));
  return bundlesOf(agreements, events, state.agreementSignatures);
}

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
