// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createDemoClient, DEMO_IDS as ID, demoState, resetDemoStore, type DemoState } from '@/lib/demo';
import type { AppRoleName, InternalTestRow } from '@/lib/supabase';
import { DataRefusal, GateRefusal } from './errors';
import {
  PLAN_LINK_NOT_WEB,
  advanceStage,
  ADVANCE_EVIDENCE_KEYS,
  createProject,
  gateEvidence,
  linkProjectToClient,
  predictAdvance,
  recordLaunch,
  recordPermissionAsks,
  recordPlanApproval,
  recordV1Verified,
  slugify,
  uniqueSlug,
} from './stage';

const client = createDemoClient();

beforeEach(() => {
  resetDemoStore();
});

// Test set-up edits the store the way a fixture would: rows replaced, never edited.
function put<K extends 'projects' | 'briefs' | 'internalTests' | 'qaReports' | 'releaseHandoffs' | 'profiles'>(
  table: K,
  id: string,
  patch: Partial<DemoState[K][number]>,
): void {
  const rows = demoState()[table] as { id: string }[];
  const index = rows.findIndex((r) => r.id === id);
  rows[index] = { ...rows[index]!, ...patch };
}

const only = <K extends 'internalTests' | 'qaReports' | 'releaseHandoffs' | 'specRegistry'>(table: K, keep: (row: DemoState[K][number]) => boolean) => {
  const s = demoState();
  (s[table] as unknown[]) = (s[table] as DemoState[K][number][]).filter(keep);
};

const PLANNING = ID.projectPlanning; // stage 2, signed brief, agreement only sent
const REVIEW = ID.projectReview; // stage 5, QA run 1 blocked
const RELEASE = ID.projectRelease; // stage 6, QA run 2 passed, handoff submitted
const ARCHIVED = ID.projectArchived;

const hollowRun = (run: InternalTestRow, n: number, id: string): InternalTestRow => ({
  ...run,
  id,
  run_number: n,
  raw_markdown: 'too short to be a real run',
});

interface MoveCase {
  readonly name: string;
  readonly project: string;
  readonly to: number;
  readonly note?: string;
  readonly role?: AppRoleName;
  readonly setup?: () => void;
  /** The expected outcome: a gate code, or null for an accepted move. */
  readonly code: string | null;
}

const MOVES: readonly MoveCase[] = [
  // Into 2.
  { name: 'into 2 with a clean signed brief', project: PLANNING, to: 2, setup: () => put('projects', PLANNING, { stage: 1 }), code: null },
  {
    name: 'into 2 without a signed brief',
    project: PLANNING,
    to: 2,
    setup: () => (put('projects', PLANNING, { stage: 1 }), put('briefs', ID.briefPlanning, { status: 'draft' })),
    code: 'GATE_BRIEF_UNSIGNED',
  },
  {
    name: 'into 2 with a failed frozen lint',
    project: PLANNING,
    to: 2,
    setup: () => (put('projects', PLANNING, { stage: 1 }), put('briefs', ID.briefPlanning, { lint_verdict: 'FAIL' })),
    code: 'GATE_BRIEF_LINT_FAILED',
  },
  {
    name: 'into 2 against an unregistered spec',
    project: PLANNING,
    to: 2,
    setup: () => (put('projects', PLANNING, { stage: 1 }), only('specRegistry', () => false)),
    code: 'GATE_SPEC_UNREGISTERED',
  },
  {
    name: 'into 2 with the spec registered under another version',
    project: PLANNING,
    to: 2,
    setup: () => {
      put('projects', PLANNING, { stage: 1 });
      const s = demoState();
      s.specRegistry = s.specRegistry.map((r) => ({ ...r, spec_version: '0.9' }));
    },
    code: 'GATE_SPEC_VERSION_MISMATCH',
  },
  // Into 3.
  { name: 'into 3 with the agreement only sent', project: PLANNING, to: 3, code: 'GATE_NO_SIGNED_AGREEMENT' },
  {
    name: 'into 3 with a paper attestation but no plan',
    project: PLANNING,
    to: 3,
    setup: () =>
      demoState().agreementAttestations.push({
        id: 'att-1',
        project_id: PLANNING,
        attested_by: ID.ownerProfile,
        note: 'Signed on paper at the client’s office.',
        scan_path: null,
        created_at: '2026-08-15T10:00:00.000Z',
      }),
    code: 'GATE_PLAN_NOT_APPROVED',
  },
  {
    name: 'into 3 with a plan but no permission asks',
    project: PLANNING,
    to: 3,
    setup: () => {
      const s = demoState();
      s.agreements = s.agreements.map((a) => (a.id === ID.agreementPlanning ? { ...a, status: 'signed' } : a));
      put('projects', PLANNING, { plan_approved_at: '2026-08-15T10:00:00.000Z', plan_url: 'https://plan' });
    },
    code: 'GATE_PERMISSION_ASKS_NOT_SURFACED',
  },
  {
    name: 'into 3 with everything',
    project: PLANNING,
    to: 3,
    setup: () => {
      const s = demoState();
      s.agreements = s.agreements.map((a) => (a.id === ID.agreementPlanning ? { ...a, status: 'signed' } : a));
      put('projects', PLANNING, {
        plan_approved_at: '2026-08-15T10:00:00.000Z',
        plan_url: 'https://plan',
        permission_asks_surfaced_at: '2026-08-15T10:00:00.000Z',
      });
    },
    code: null,
  },
  { name: 'into 3 by a qa', project: PLANNING, to: 3, role: 'qa', code: 'GATE_ROLE' },
  // Into 4.
  { name: 'into 4 verified', project: REVIEW, to: 4, setup: () => put('projects', REVIEW, { stage: 3 }), code: null },
  {
    name: 'into 4 without a V1 note',
    project: REVIEW,
    to: 4,
    setup: () => put('projects', REVIEW, { stage: 3, v1_verified_note: null }),
    code: 'GATE_V1_NOT_VERIFIED',
  },
  // Into 5.
  { name: 'into 5 with a real run', project: REVIEW, to: 5, setup: () => put('projects', REVIEW, { stage: 4 }), code: null },
  {
    name: 'into 5 with no run',
    project: REVIEW,
    to: 5,
    setup: () => (put('projects', REVIEW, { stage: 4 }), only('internalTests', (r) => r.project_id !== REVIEW)),
    code: 'GATE_NO_INTERNAL_TEST',
  },
  {
    name: 'into 5 with a stale run',
    project: REVIEW,
    to: 5,
    setup: () => (put('projects', REVIEW, { stage: 4 }), put('internalTests', ID.internalTestReview, { status: 'stale' })),
    code: 'GATE_INTERNAL_TEST_STALE',
  },
  {
    name: 'into 5 with a hollow run',
    project: REVIEW,
    to: 5,
    setup: () => (put('projects', REVIEW, { stage: 4 }), put('internalTests', ID.internalTestReview, { raw_markdown: 'short' })),
    code: 'GATE_INTERNAL_TEST_HOLLOW',
  },
  ...(['[1,2]', '[2,1]'] as const).flatMap((order): MoveCase[] => [
    {
      name: `into 5 with a good run 1 and a hollow run 2 listed ${order}`,
      project: REVIEW,
      to: 5,
      setup: () => {
        put('projects', REVIEW, { stage: 4 });
        const s = demoState();
        const run1 = s.internalTests.find((r) => r.id === ID.internalTestReview)!;
        const run2 = hollowRun(run1, 2, 'run-2');
        s.internalTests = [...s.internalTests.filter((r) => r !== run1), ...(order === '[1,2]' ? [run1, run2] : [run2, run1])];
      },
      code: 'GATE_INTERNAL_TEST_HOLLOW',
    },
    {
      name: `into 5 with a hollow run 1 and a good run 2 listed ${order}`,
      project: REVIEW,
      to: 5,
      setup: () => {
        put('projects', REVIEW, { stage: 4 });
        const s = demoState();
        const good = s.internalTests.find((r) => r.id === ID.internalTestReview)!;
        const run2 = { ...good, id: 'run-2', run_number: 2 };
        const run1 = hollowRun(good, 1, good.id);
        s.internalTests = [...s.internalTests.filter((r) => r !== good), ...(order === '[1,2]' ? [run1, run2] : [run2, run1])];
      },
      code: null,
    },
  ]),
  // Into 6.
  { name: 'into 6 with open blockers', project: REVIEW, to: 6, code: 'GATE_QA_BLOCKED' },
  { name: 'into 6 with a passing run and a submitted pack', project: RELEASE, to: 6, setup: () => put('projects', RELEASE, { stage: 5 }), code: null },
  {
    name: 'into 6 without a QA run',
    project: RELEASE,
    to: 6,
    setup: () => (put('projects', RELEASE, { stage: 5 }), only('qaReports', (r) => r.project_id !== RELEASE)),
    code: 'GATE_NO_QA_REPORT',
  },
  {
    name: 'into 6 with a bounced latest run',
    project: RELEASE,
    to: 6,
    setup: () => (put('projects', RELEASE, { stage: 5 }), put('qaReports', ID.qaReleaseRun2, { verdict: 'BOUNCED' })),
    code: 'GATE_QA_NOT_PASS',
  },
  {
    name: 'into 6 with a run linked to no internal test',
    project: RELEASE,
    to: 6,
    setup: () => (put('projects', RELEASE, { stage: 5 }), put('qaReports', ID.qaReleaseRun2, { internal_test_id: null })),
    code: 'GATE_QA_INTERNAL_TEST_MISSING',
  },
  {
    name: 'into 6 without a handoff',
    project: RELEASE,
    to: 6,
    setup: () => (put('projects', RELEASE, { stage: 5 }), only('releaseHandoffs', () => false)),
    code: 'GATE_NO_RELEASE_HANDOFF',
  },
  {
    name: 'into 6 with the pack only imported',
    project: RELEASE,
    to: 6,
    setup: () => (put('projects', RELEASE, { stage: 5 }), put('releaseHandoffs', ID.handoffRelease, { status: 'imported' })),
    code: 'GATE_HANDOFF_NOT_SUBMITTED',
  },
  // Into 7.
  { name: 'into 7 before the launch', project: RELEASE, to: 7, code: 'GATE_NOT_LAUNCHED' },
  {
    name: 'into 7 launched',
    project: RELEASE,
    to: 7,
    setup: () => put('projects', RELEASE, { launched_at: '2026-08-20T10:00:00.000Z', launched_by: ID.ownerProfile }),
    code: null,
  },
  // The four bounces, and one without its reason.
  { name: 'bounce 2 → 1', project: PLANNING, to: 1, note: 'brief defect', code: null },
  { name: 'bounce 3 → 2', project: REVIEW, to: 2, note: 'plan wrong', setup: () => put('projects', REVIEW, { stage: 3 }), code: null },
  { name: 'bounce 5 → 4', project: REVIEW, to: 4, note: 'blockers', code: null },
  { name: 'bounce 6 → 5', project: RELEASE, to: 5, note: 'handoff wrong', code: null },
  { name: 'bounce with a blank note', project: REVIEW, to: 4, note: '   ', code: 'GATE_BOUNCE_NOTE_REQUIRED' },
  // Identity, shape and sequence.
  { name: 'an archived project', project: ARCHIVED, to: 3, code: 'GATE_PROJECT_ARCHIVED' },
  { name: 'an inactive profile', project: REVIEW, to: 6, setup: () => put('profiles', ID.ownerProfile, { active: false }), code: 'GATE_INACTIVE' },
  { name: 'a partner', project: REVIEW, to: 6, role: 'partner', code: 'GATE_INACTIVE' },
  { name: 'no session', project: REVIEW, to: 6, setup: () => (demoState().signedInId = null), code: 'GATE_NOT_AUTHENTICATED' },
  { name: 'an unknown project', project: 'no-such-project', to: 2, code: 'GATE_PROJECT_NOT_FOUND' },
  { name: 'the same stage', project: REVIEW, to: 5, code: 'GATE_NO_OP' },
  { name: 'a skipped stage', project: REVIEW, to: 7, code: 'GATE_SEQUENCE' },
  { name: 'outside the pipeline', project: REVIEW, to: 8, code: 'GATE_STAGE_RANGE' },
];

describe('demo stage moves decide exactly as the prediction does', () => {
  it.each(MOVES)('$name', async ({ project, to, note, role, setup, code }) => {
    setup?.();
    if (role) client.demo.setActingRole(role);
    const prediction = await predictAdvance(client, project, to, note ?? null);
    expect(prediction.ok ? null : prediction.code).toBe(code);

    const before = structuredClone({ projects: demoState().projects, transitions: demoState().transitions });
    const outcome = await advanceStage(client, project, to, note).catch((error: unknown) => error);
    if (code === null) {
      expect(outcome).toMatchObject({ project_id: project, to_stage: to });
      expect(demoState().projects.find((p) => p.id === project)?.stage).toBe(to);
    } else {
      expect(outcome).toBeInstanceOf(GateRefusal);
      expect(outcome).toMatchObject({ gate: code, code: 'P0001', message: expect.stringMatching(new RegExp(`^${code}: `)) });
      expect({ projects: demoState().projects, transitions: demoState().transitions }).toEqual(before);
    }
  });
});

describe('the demo receipt', () => {
  const keysOf = (evidence: object) => Object.keys(evidence);

  it('records the evidence the gate read, in the backend keys, at the instant the project moved', async () => {
    put('projects', PLANNING, { stage: 1 });
    const t2 = await advanceStage(client, PLANNING, 2);
    expect(keysOf(t2.evidence)).toEqual(ADVANCE_EVIDENCE_KEYS[2]);
    expect(t2.evidence).toMatchObject({ brief_id: ID.briefPlanning, brief_version: '1.0' });
    const project = demoState().projects.find((p) => p.id === PLANNING)!;
    expect(project.updated_at).toBe(t2.created_at);
    expect(t2).toMatchObject({ from_stage: 1, actor_id: ID.ownerProfile, actor_role: 'owner', note: null });
    expect(demoState().transitions.at(-1)).toBe(t2);

    const t6 = await advanceStage(client, RELEASE, 7).catch(() => null);
    expect(t6).toBeNull();
    put('projects', RELEASE, { stage: 5 });
    const into6 = await advanceStage(client, RELEASE, 6);
    expect(keysOf(into6.evidence)).toEqual(ADVANCE_EVIDENCE_KEYS[6]);
    expect(into6.evidence).toMatchObject({ qa_report_id: ID.qaReleaseRun2, qa_run_number: 2, handoff_status: 'submitted' });
  });

  it('of a bounce is the bounce itself, with the trimmed note and the acting role', async () => {
    client.demo.setActingRole('qa');
    const t = await advanceStage(client, REVIEW, 4, '  two blockers  ');
    expect(t.evidence).toEqual({ bounce: true, from_stage: 5, to_stage: 4 });
    expect(keysOf(t.evidence)).toEqual(ADVANCE_EVIDENCE_KEYS.bounce);
    expect(t).toMatchObject({ note: 'two blockers', actor_role: 'qa', from_stage: 5 });
  });

  it('into 5 names the latest run whatever the list order', async () => {
    put('projects', REVIEW, { stage: 4 });
    const s = demoState();
    const good = s.internalTests.find((r) => r.id === ID.internalTestReview)!;
    s.internalTests = [{ ...good, id: 'run-2', run_number: 2, commit_sha: 'bbb2222' }, ...s.internalTests];
    const t = await advanceStage(client, REVIEW, 5);
    expect(t.evidence).toEqual({ internal_test_id: 'run-2', run_number: 2, commit_sha: 'bbb2222', branch: 'main' });
  });
});

describe('gate evidence', () => {
  it('narrows the rows to what the gate reads, takes the latest attestation and adds the note', async () => {
    const s = demoState();
    const attestation = (id: string, at: string, note: string) => ({
      id,
      project_id: PLANNING,
      attested_by: ID.ownerProfile,
      note,
      scan_path: null,
      created_at: at,
    });
    s.agreementAttestations.push(
      attestation('a', '2026-08-15T10:00:00.000Z', 'older'),
      attestation('c', '2026-08-16T10:00:00.000Z', 'same instant, larger id'),
      attestation('b', '2026-08-16T10:00:00.000Z', 'same instant, smaller id'),
    );
    const evidence = await gateEvidence(client, PLANNING, 'why');
    expect(evidence.paperAttestation).toEqual({ id: 'c', note: 'same instant, larger id' });
    expect(evidence.note).toBe('why');
    expect(evidence.authenticated).toBe(true);
    expect(evidence.role).toBe('owner');
    expect(evidence.signedAgreement).toBeNull();
    expect(Object.keys(evidence.project!).sort()).toEqual(
      ['id', 'slug', 'stage', 'status', 'plan_approved_at', 'plan_url', 'permission_asks_surfaced_at', 'v1_verified_at', 'v1_verified_note', 'launched_at'].sort(),
    );
    expect(evidence.signedBrief).toMatchObject({ id: ID.briefPlanning, version: '1.0', lint_verdict: 'PASS' });
  });

  it('finds the signed agreement and knows no role without a session', async () => {
    expect((await gateEvidence(client, RELEASE)).signedAgreement).toEqual({ id: ID.agreementRelease, version: 1 });
    demoState().signedInId = null;
    const evidence = await gateEvidence(client, RELEASE);
    expect(evidence).toMatchObject({ authenticated: false, role: null, note: null });
  });
});

describe('slugs', () => {
  it.each([
    ['Blue Lake — Shop', 'blue-lake-shop'],
    ['Café Bleu', 'cafe-bleu'],
    ['Crème', 'cre-me'],
    ['מסעדה', 'project'],
    ['   ', 'project'],
    ['ＡＢＣ ２', 'abc-2'],
    ['--Already-Slugged--', 'already-slugged'],
  ])('slugify(%j) is %j', (name, slug) => {
    expect(slugify(name)).toBe(slug);
  });

  it.each([
    ['free', new Set(['other']), 'free'],
    ['shop', new Set(['shop', 'shop-2']), 'shop-3'],
    ['shop', new Set(['shop', 'shop-3']), 'shop-2'],
  ])('uniqueSlug of %j against %o is %j', (base, taken, slug) => {
    expect(uniqueSlug(base, taken)).toBe(slug);
  });

  it('falls back to eight UUID characters when base-2 … base-999 are all taken', () => {
    const taken = new Set(['x', ...Array.from({ length: 998 }, (_, i) => `x-${i + 2}`)]);
    expect(uniqueSlug('x', taken)).toMatch(/^x-[0-9a-f]{8}$/);
  });
});

describe('demo project creation', () => {
  it('writes the full row and its creation receipt at one instant', async () => {
    const project = await createProject(client, { name: '  Olive Row Bistro website ', clientName: ' Olive Row ', deadline: '2026-12-01' });
    expect(project).toMatchObject({
      slug: 'olive-row-bistro-website',
      name: 'Olive Row Bistro website',
      client_name: 'Olive Row',
      client_id: null,
      stage: 1,
      status: 'active',
      build_tier: null,
      deadline: '2026-12-01',
      cm_id: null,
      dev_id: null,
      created_by: ID.ownerProfile,
      repo_url: null,
      plan_approved_at: null,
      v1_verified_note: null,
      launched_by: null,
    });
    expect(project.created_at).toBe(project.updated_at);
    expect(demoState().projects.at(-1)).toBe(project);
    const receipt = demoState().transitions.at(-1)!;
    expect(receipt).toMatchObject({
      project_id: project.id,
      from_stage: 0,
      to_stage: 1,
      actor_id: ID.ownerProfile,
      actor_role: 'owner',
      note: null,
      evidence: {},
      created_at: project.created_at,
    });
  });

  it('takes the next free slug against every project read', async () => {
    const first = await createProject(client, { name: 'Kettle and Crumb', clientName: 'K' });
    const second = await createProject(client, { name: 'Kettle & Crumb', clientName: 'K' });
    expect([first.slug, second.slug]).toEqual(['kettle-and-crumb-2', 'kettle-crumb']);
  });

  it.each([
    ['a blank name', { name: '   ', clientName: 'K' }],
    ['a blank client name', { name: 'Site', clientName: '' }],
  ])('refuses %s with ASSET_SHAPE and writes nothing', async (_n, input) => {
    const before = demoState().projects.length;
    await expect(createProject(client, input)).rejects.toMatchObject({ refusal: 'ASSET_SHAPE' });
    expect(demoState().projects).toHaveLength(before);
  });

  it('refuses a dev with ROLE before the name is looked at or a project read', async () => {
    client.demo.setActingRole('dev');
    const read = vi.spyOn(client.db, 'listProjects');
    const failure = await createProject(client, { name: '   ', clientName: '' }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(DataRefusal);
    expect(failure).toMatchObject({
      refusal: 'ROLE',
      message: 'A dev may not create a project — that write belongs to owner / cm.',
    });
    expect(read).not.toHaveBeenCalled();
    read.mockRestore();
  });
});

describe('demo project writes', () => {
  it('links and unlinks a client, never touching the typed client name', async () => {
    const linked = await linkProjectToClient(client, RELEASE, ID.clientDelivery);
    expect(linked).toMatchObject({ client_id: ID.clientDelivery, client_name: 'Saffron Street Kitchen' });
    const unlinked = await linkProjectToClient(client, RELEASE, null);
    expect(unlinked).toMatchObject({ client_id: null, client_name: 'Saffron Street Kitchen' });
    expect(unlinked).not.toBe(linked);
  });

  it('records each attestation as the signed-in user, now, leaving the stage alone', async () => {
    client.demo.setActingRole('dev');
    const before = demoState().projects.find((p) => p.id === PLANNING)!;
    const plan = await recordPlanApproval(client, PLANNING, {
      planUrl: '  https://plans.example/k  ',
      // Outside callers cannot name another approver or an earlier instant.
      ...({ approvedBy: ID.cmProfile, at: '2020-01-01T00:00:00.000Z' } as object),
    });
    expect(plan).toMatchObject({ plan_url: 'https://plans.example/k', plan_approved_by: ID.ownerProfile, stage: 2 });
    expect(plan.plan_approved_at! > '2026-01-01').toBe(true);
    expect(before.plan_url).toBeNull();

    const asks = await recordPermissionAsks(client, PLANNING);
    expect(asks.permission_asks_surfaced_at! > plan.plan_approved_at!).toBe(true);
    const v1 = await recordV1Verified(client, PLANNING, { note: ' Checked the menu. ' });
    expect(v1).toMatchObject({ v1_verified_note: 'Checked the menu.', v1_verified_by: ID.ownerProfile });
    const launch = await recordLaunch(client, PLANNING);
    expect(launch).toMatchObject({ status: 'launched', stage: 2, launched_by: ID.ownerProfile });
  });

  it.each([
    ['javascript:alert(document.title)'],
    ['the plan is in the shared drive'],
    ['mailto:dev@studio.test'],
    ['file:///home/dev/plan.md'],
    ['https://'],
    ['plans.example/olive-row'],
    // A host, and only the scheme is wrong.
    ['ftp://plans.example/x'],
    ['javascript://example.com/%0Aalert(1)'],
    // Kept as typed, a space or a line break would be a link nobody can follow.
    ['http://plans.example/x y'],
    ['https://plans.example/x\ty'],
    ['https://plans.example/x\ny'],
  ])('refuses the plan link %j before anything is read or written', async (planUrl) => {
    const session = vi.spyOn(client.auth, 'getSession');
    const before = JSON.stringify(demoState());
    await expect(recordPlanApproval(client, PLANNING, { planUrl })).rejects.toMatchObject({
      refusal: 'ASSET_SHAPE',
      message: PLAN_LINK_NOT_WEB,
    });
    expect(session).not.toHaveBeenCalled();
    expect(JSON.stringify(demoState())).toBe(before);
    session.mockRestore();
  });

  it.each([['http://intranet.studio/plans/7'], ['HTTPS://Plans.example/olive-row?v=2']])('takes the plan link %j', async (planUrl) => {
    await expect(recordPlanApproval(client, PLANNING, { planUrl })).resolves.toMatchObject({ plan_url: planUrl });
  });

  it.each([
    ['a plan link of spaces', () => recordPlanApproval(client, PLANNING, { planUrl: '   ' }), 'An approved plan needs its link'],
    ['a blank V1 note', () => recordV1Verified(client, PLANNING, { note: '' }), 'V1 verification is never "looks good"'],
  ])('refuses %s with ASSET_SHAPE before the session is read', async (_n, write, sentence) => {
    const session = vi.spyOn(client.auth, 'getSession');
    await expect(write()).rejects.toMatchObject({ refusal: 'ASSET_SHAPE', message: expect.stringContaining(sentence) });
    expect(session).not.toHaveBeenCalled();
    session.mockRestore();
  });

  it.each([
    ['qa', 'record the launch', () => recordLaunch(client, PLANNING)],
    ['contractor', 'link a project to a client', () => linkProjectToClient(client, PLANNING, null)],
  ] as const)('refuses a %s who would %s', async (role, what, write) => {
    client.demo.setActingRole(role);
    await expect(write()).rejects.toMatchObject({
      refusal: 'ROLE',
      message: `A ${role} may not ${what} — that write belongs to owner / cm / dev / release_manager.`,
    });
  });

  it('answers NOT_FOUND for an unknown project', async () => {
    await expect(recordPermissionAsks(client, 'nope')).rejects.toMatchObject({ refusal: 'NOT_FOUND', message: 'No project with id nope.' });
  });
});
