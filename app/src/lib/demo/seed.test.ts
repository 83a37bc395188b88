// @vitest-environment node
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { DOCS_12_SHA256, SPEC_VERSION, parseBriefData, runLint } from '@/lib/brief';
import { businessToday } from '@/lib/studioCalendar';
import { gateMoveRoles, isBounce, isInternalTestHollow, predictGate, type GateEvidence } from '@/lib/gates';
import { createDemoClient, demoState, resetDemoStore } from '.';
import * as F from './fixtures';

const SEEDED_ID = /^dem00000-0000-4000-8000-[0-9a-z]{12}$/;

describe('the demo seed', () => {
  it('holds every table with its counts and plainly fake ids', () => {
    const counts = {
      DEMO_PROFILES: 3, DEMO_PROJECTS: 4, DEMO_TRANSITIONS: 19, DEMO_BRIEFS: 4, DEMO_BRIEF_ASSETS: 0,
      DEMO_BRIEF_AMENDMENTS: 0, DEMO_SPEC_REGISTRY: 1, DEMO_INTERNAL_TESTS: 2, DEMO_QA_REPORTS: 3,
      DEMO_RELEASE_HANDOFFS: 1, DEMO_SESSION_METRICS: 3, DEMO_AGREEMENTS: 4, DEMO_AGREEMENT_EVENTS: 12,
      DEMO_AGREEMENT_SIGNATURES: 1, DEMO_AGREEMENT_SIGNATURE_BLOBS: 1, DEMO_AGREEMENT_DOCUMENTS: 3,
      DEMO_AGREEMENT_ATTESTATIONS: 0, DEMO_CLIENTS: 2, DEMO_PAYMENTS: 13, DEMO_CHANGE_ORDERS: 3,
      DEMO_CLIENT_INTERACTIONS: 3, DEMO_CLIENT_FILES: 0, DEMO_COSTS: 8, DEMO_EXCHANGE_RATES: 4,
      DEMO_DOC_CATEGORIES: 3, DEMO_DOCS: 6, DEMO_PRICING_TIERS: 2, DEMO_PRICING_ADD_ONS: 4,
      DEMO_PRICING_TERMS: 4, DEMO_TECH_STACK: 5, DEMO_AUDIT_LOG: 20,
    } as const;
    for (const [name, count] of Object.entries(counts)) {
      const rows = (F as unknown as Record<string, readonly { id?: string }[]>)[name];
      expect(rows, name).toHaveLength(count);
      const ids = rows.map((row) => row.id).filter((id): id is string => id !== undefined);
      for (const id of ids) expect(id, name).toMatch(SEEDED_ID);
      expect(new Set(ids).size, name).toBe(ids.length);
    }
  });

  it('signs every brief with a payload that passes the real lint under the registered standard', () => {
    const registry = new Map(F.DEMO_SPEC_REGISTRY.map((row) => [row.spec_sha, row.spec_version]));
    for (const brief of F.DEMO_BRIEFS) {
      const data = parseBriefData(brief.data);
      expect(runLint(data), brief.id).toEqual({ verdict: 'PASS', findings: [], ruleIds: [] });
      expect(brief).toMatchObject({ status: 'signed', lint_verdict: 'PASS', lint_findings: [], spec_version: SPEC_VERSION });
      expect(registry.get(brief.spec_sha), brief.id).toBe(brief.spec_version);
      expect(data.specSha).toBe(DOCS_12_SHA256);
      expect(data.signOff?.brief_version).toBe(brief.version);
      expect(brief.sign_statement).toBe(data.signOff?.statement);
    }
  });

  it('gives every seeded brief a stage-2 gate that would let it through', () => {
    for (const brief of F.DEMO_BRIEFS) {
      const project = F.DEMO_PROJECTS.find((row) => row.id === brief.project_id)!;
      const evidence: GateEvidence = {
        role: 'cm',
        project: { ...project, stage: 1, status: 'active' },
        signedBrief: brief,
        specRegistry: F.DEMO_SPEC_REGISTRY,
        latestInternalTest: null,
        latestQaReport: null,
        latestReleaseHandoff: null,
        signedAgreement: null,
        paperAttestation: null,
        note: null,
      };
      expect(predictGate(2, evidence), brief.id).toMatchObject({ ok: true });
      expect(predictGate(2, { ...evidence, specRegistry: [] }), brief.id).toMatchObject({ ok: false, code: 'GATE_SPEC_UNREGISTERED' });
    }
  });

  it('proves the canonical floor in every internal test', () => {
    for (const run of F.DEMO_INTERNAL_TESTS) expect(isInternalTestHollow(run), run.id).toBe(false);
  });

  it('replays every project history as legal moves that end at the project’s stage', () => {
    // The receipt keys the advance procedure writes, per kind of move.
    const receiptKeys = (from: number, to: number): string[] => {
      if (isBounce(from, to)) return ['bounce', 'from_stage', 'to_stage'];
      return (
        {
          1: [],
          2: ['brief_id', 'brief_version', 'spec_version', 'spec_sha'],
          3: ['plan_url', 'plan_approved_at', 'plan_approved_by', 'permission_asks_surfaced_at'],
          4: ['v1_verified_at', 'v1_verified_by', 'v1_verified_note'],
          5: ['internal_test_id', 'run_number', 'commit_sha', 'branch'],
          6: ['qa_report_id', 'qa_run_number', 'qa_verdict', 'internal_test_id', 'release_handoff_id', 'handoff_version', 'handoff_status'],
          7: ['launched_at', 'launched_by'],
        } as Record<number, string[]>
      )[to];
    };
    for (const project of F.DEMO_PROJECTS) {
      const history = F.DEMO_TRANSITIONS.filter((row) => row.project_id === project.id).sort((a, b) =>
        a.created_at.localeCompare(b.created_at),
      );
      expect(history[0]).toMatchObject({ from_stage: 0, to_stage: 1, actor_role: 'cm' });
      let stage = 0;
      for (const move of history) {
        expect(move.from_stage, move.id).toBe(stage);
        if (stage > 0) {
          const legal = move.to_stage === stage + 1 || isBounce(stage, move.to_stage);
          expect(legal, move.id).toBe(true);
          expect(gateMoveRoles(stage, move.to_stage), move.id).toContain(move.actor_role);
        }
        if (isBounce(move.from_stage, move.to_stage)) expect(move.note?.trim(), move.id).toBeTruthy();
        expect(Object.keys(move.evidence), move.id).toEqual(receiptKeys(move.from_stage, move.to_stage));
        stage = move.to_stage;
      }
      expect(stage, project.slug).toBe(project.stage);
    }
  });

  it('stores hashes and sizes that match the bytes they describe', () => {
    const agreements = new Map(F.DEMO_AGREEMENTS.map((row) => [row.id, row]));
    for (const doc of F.DEMO_AGREEMENT_DOCUMENTS) {
      const bytes = Buffer.from(doc.base64, 'base64');
      expect(bytes.subarray(0, 8).toString('latin1')).toBe('%PDF-1.7');
      expect(doc.byte_size, doc.agreement_id).toBe(bytes.length);
      expect(createHash('sha256').update(bytes).digest('hex'), doc.agreement_id).toBe(doc.sha256);
      expect(agreements.get(doc.agreement_id)?.document_sha256).toBe(doc.sha256);
    }
    expect(F.DEMO_AGREEMENT_DOCUMENTS.map((doc) => doc.byte_size)).toEqual([241, 240, 253]);
    const signature = F.DEMO_AGREEMENT_SIGNATURES[0];
    expect(signature.document_sha256).toBe(agreements.get(signature.agreement_id)?.document_sha256);
    expect(Buffer.from(F.DEMO_AGREEMENT_SIGNATURE_BLOBS[0].base64, 'base64').subarray(1, 4).toString()).toBe('PNG');
    for (const agreement of F.DEMO_AGREEMENTS) expect([41, 42], agreement.id).toContain(agreement.token.length);
  });

  it('reconciles the ledger with the contracted prices and the calendar', () => {
    const setup = (projectId: string) =>
      F.DEMO_PAYMENTS.filter((row) => row.kind === 'setup' && row.project_id === projectId).reduce((sum, row) => sum + row.amount, 0);
    expect(setup(F.DEMO_PROJECTS[1].id)).toBe(F.DEMO_PROJECTS[1].client_setup_price);
    expect(setup(F.DEMO_PROJECTS[0].id)).toBe(F.DEMO_PROJECTS[0].client_setup_price);
    const retainers = F.DEMO_PAYMENTS.filter((row) => row.kind === 'retainer');
    expect(retainers.map((row) => row.period_month)).toEqual(F.PERIODS.slice(1));
    expect(retainers.every((row) => row.amount === 2400 && row.status === 'paid')).toBe(true);
    expect(retainers.some((row) => row.period_month === F.THIS_PERIOD)).toBe(false);
    const late = F.DEMO_PAYMENTS.find((row) => row.kind === 'change_order');
    const today = Date.parse(`${businessToday()}T00:00:00Z`);
    expect((today - Date.parse(`${late?.due_date}T00:00:00Z`)) / 86_400_000).toBe(5);
    for (const row of F.DEMO_PAYMENTS) {
      expect(row.paid_at !== null, row.id).toBe(row.status === 'paid');
      if (row.status === 'paid' || row.status === 'invoiced') expect(row.invoiced_at, row.id).not.toBeNull();
      if (row.status === 'planned') expect(row.invoiced_at, row.id).toBeNull();
    }
  });

  it('keeps each commission in one legal shape and each metrics window moving forward', () => {
    for (const project of F.DEMO_PROJECTS) {
      expect(project.partner_commission_rate != null && project.partner_commission_amount != null).toBe(false);
    }
    for (const row of F.DEMO_SESSION_METRICS) expect(row.window_end > row.window_start).toBe(true);
  });

  it('lists exactly the two referred projects in the portal of a session acting as partner', async () => {
    resetDemoStore();
    const client = createDemoClient();
    client.demo.setActingRole('partner');
    const rows = await client.db.listPartnerProjects();
    expect(rows.map((row) => row.name)).toEqual(['Kettle & Crumb website', 'Olive Row Bistro website']);
    expect(Object.keys(rows[0])).toHaveLength(13);
    expect(rows[0]).not.toHaveProperty('client_monthly_price');
    client.demo.setActingRole('cm');
    expect(await client.db.listPartnerProjects()).toEqual([]);
    expect(demoState().signedInId).toBe(F.DEMO_PROFILES[0].id);
  });
});
