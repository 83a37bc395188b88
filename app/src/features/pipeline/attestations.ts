// The four gate facts that have no file: a person records them on the
// project row, and the gates into stages 3, 4 and 7 read those columns.
import { policyHolders, type WritePolicyName } from '@/lib/data';
import type { AppRole, GateCode, PipelineStage } from '@/lib/gates';
import type { AppRoleName, ProjectRow } from '@/lib/supabase';

export type AttestationId = 'plan' | 'permission-asks' | 'v1' | 'launch';

/** plan-url: a link and nothing else; note: a sentence of what was verified; confirm: the fact is the record. */
export type AttestationInput = 'plan-url' | 'note' | 'confirm';

export interface AttestationDef {
  readonly id: AttestationId;
  /** The mono-caps control label. */
  readonly label: string;
  readonly gate: GateCode;
  readonly opens: PipelineStage;
  readonly claim: string;
  readonly input: AttestationInput;
  readonly policy: WritePolicyName;
  /** Narrower than the policy's holders when set. */
  readonly roles?: readonly AppRole[];
}

export const ATTESTATIONS: readonly AttestationDef[] = [
  {
    id: 'plan',
    label: 'Plan approved',
    gate: 'GATE_PLAN_NOT_APPROVED',
    opens: 3,
    claim: 'The developer approved the build plan, and this is where it lives.',
    input: 'plan-url',
    policy: 'projects_update',
  },
  {
    id: 'permission-asks',
    label: 'Permission asks surfaced',
    gate: 'GATE_PERMISSION_ASKS_NOT_SURFACED',
    opens: 3,
    claim: 'The Tolvaran Systems entry and the first deploy / first push asks are on the table, in writing.',
    input: 'confirm',
    policy: 'projects_update',
  },
  {
    id: 'v1',
    label: 'V1 machine-verified',
    gate: 'GATE_V1_NOT_VERIFIED',
    opens: 4,
    claim: 'Every V1 completion condition was verified by a machine, and the note says which.',
    input: 'note',
    policy: 'projects_update',
  },
  {
    // One row policy over the whole project row cannot say that the launch
    // go belongs to the owner and the Release Manager alone.
    id: 'launch',
    label: 'Launch go recorded',
    gate: 'GATE_NOT_LAUNCHED',
    opens: 7,
    claim: 'The Release Manager gave the launch go and the build is live.',
    input: 'confirm',
    policy: 'projects_update',
    roles: ['owner', 'release_manager'],
  },
];

export function attestationRoles(def: AttestationDef): readonly AppRoleName[] {
  return def.roles ?? policyHolders(def.policy);
}

export function mayRecord(def: AttestationDef, role: AppRoleName | null | undefined): boolean {
  if (role == null) return false;
  return attestationRoles(def).includes(role);
}

export function attestation(id: AttestationId): AttestationDef {
  const def = ATTESTATIONS.find((a) => a.id === id);
  if (!def) throw new Error(`Tolvaran Plim: no attestation named ${id}.`);
  return def;
}

type AttestedColumns = Pick<
  ProjectRow,
  'plan_approved_at' | 'plan_url' | 'permission_asks_surfaced_at' | 'v1_verified_at' | 'v1_verified_note' | 'launched_at'
>;

const set = (text: string | null | undefined): boolean => text != null && text.trim() !== '';

/** The instant the row records for an attestation; a plan without its link or a V1 without its note is not recorded. */
export function attestationRecordedAt(project: AttestedColumns, id: AttestationId): string | null {
  switch (id) {
    case 'plan':
      return set(project.plan_approved_at) && set(project.plan_url) ? project.plan_approved_at : null;
    case 'permission-asks':
      return set(project.permission_asks_surfaced_at) ? project.permission_asks_surfaced_at : null;
    case 'v1':
      return set(project.v1_verified_at) && set(project.v1_verified_note) ? project.v1_verified_at : null;
    case 'launch':
      return set(project.launched_at) ? project.launched_at : null;
  }
}

export interface AttestationEntry {
  readonly def: AttestationDef;
  readonly recordedAt: string | null;
}

export function attestationsFor(project: AttestedColumns): AttestationEntry[] {
  return ATTESTATIONS.map((def) => ({ def, recordedAt: attestationRecordedAt(project, def.id) }));
}
