// @vitest-environment node
import { describe, expect, it } from 'vitest';
import internalTestFile from './fixtures/internal-test.md?raw';
import qaReportFile from './fixtures/qa-report.md?raw';
import { INTERNAL_TEST_FLOOR_KEYS, unprovenFloorKeys } from '@/lib/gates';
import handoffFile from './fixtures/release-handoff.md?raw';
import {
  parseEvidence,
  parseInternalTest,
  parseQaReport,
  parseReleaseHandoff,
  toEnvTablePayload,
  toFindingsPayload,
  toItemsPayload,
  type ParseResult,
  type Problem,
} from '.';

function value<T>(r: ParseResult<T>): T {
  if (!r.ok) throw new Error(`parse failed: ${JSON.stringify(r.problems)}`);
  return r.value;
}
const codes = (ps: readonly Problem[]) => ps.map((p) => `${p.severity}:${p.code}${p.line ? `@${p.line}` : ''}`);

describe('parseInternalTest', () => {
  it('reads a checklist with detail sections into all eight items', () => {
    const r = parseInternalTest(internalTestFile);
    const v = value(r);
    expect(v.items.map((i) => [i.key, i.claimed, i.confidence, i.line])).toEqual([
      ['build_green', true, 'strong', 10],
      ['forms_exercised', true, 'strong', 11],
      ['locales_rtl', false, 'strong', 15],
      ['unit_tests_logic', true, 'strong', 12],
      ['consent_both_ways', true, 'strong', 13],
      ['auth_incognito', true, 'weak', 21],
      ['lighthouse_local', true, 'exact', 14],
      ['evidence_recorded', true, 'weak', null],
    ]);
    const byKey = Object.fromEntries(v.items.map((i) => [i.key, i]));
    expect(byKey.build_green!.evidence).toBe('npm run build clean, 0 errors');
    // The task wins the key and the detail section's body joins its evidence.
    expect(byKey.forms_exercised!.evidence).toBe(
      'Booking form submitted empty, with a 300-character name and with script injection; every field refused bad input.',
    );
    expect(byKey.auth_incognito!.matchedFrom).toBe('Session check');
    expect(byKey.evidence_recorded!.evidence).toBe(
      'Derived: this file records evidence for 6 of the other 7 floor items (build_green, forms_exercised, unit_tests_logic, consent_both_ways, auth_incognito, lighthouse_local).',
    );
    expect(v.extras).toEqual([
      { title: 'Forms', claimed: true, evidence: byKey.forms_exercised!.evidence, line: 17, displacedKey: 'forms_exercised' },
    ]);
    expect([v.commitSha, v.branch, v.runNumber, v.title]).toEqual(['a1b2c3d4e5f6', 'feature/booking', 2, 'Internal test — Northside Gym']);
    expect(v.dates).toEqual({ run: '2026-11-30', all: ['2026-11-30'], earliest: '2026-11-30', latest: '2026-11-30' });
    expect([v.unproven, v.claimedCount, v.provenCount]).toEqual([['locales_rtl'], 7, 7]);
    expect(codes(r.problems)).toEqual(['note:FLOOR_FUZZY_MATCH@21', 'note:FLOOR_DERIVED', 'warning:FLOOR_INCOMPLETE', 'note:FLOOR_DISPLACED@17']);
    expect(r.problems[0]!.message).toBe('Read "Session check" as the floor item "Auth tested in Incognito". Check that before archiving.');
    expect(r.problems[2]!.message).toBe(
      '1 of the 8 floor items are not claimed at all: Every locale visited on every page, with an RTL visual pass. The stage-5 gate reads this run as HOLLOW.',
    );
    expect(toItemsPayload(v).at(-1)).toEqual({ key: 'extra:Forms', claimed: true, evidence: byKey.forms_exercised!.evidence });
  });

  // A line that won its own key lends its proof to no other item, even when it
  // names that item's anchor word ("build" in a Lighthouse line).
  const buildLine = '- [x] build + tsc + preflight green';
  const lighthouseLine = '- [x] Lighthouse run on the local build: mobile 88';
  const allKeys = [...INTERNAL_TEST_FLOOR_KEYS];
  it.each([
    ['with a Lighthouse line that names the build', `${buildLine}\n${lighthouseLine}\n`, 'mobile 88', 1, allKeys.filter((k) => k !== 'lighthouse_local')],
    ['alone', `${buildLine}\n`, '', 0, allKeys],
  ])('a bare build claim %s stays without evidence, and the gate reads it as unproven', (_name, file, lighthouseEvidence, proven, gateUnproven) => {
    const v = value(parseInternalTest(file));
    const byKey = Object.fromEntries(v.items.map((i) => [i.key, i]));
    expect(byKey.build_green).toMatchObject({ claimed: true, evidence: '' });
    expect(byKey.lighthouse_local!.evidence).toBe(lighthouseEvidence);
    expect(v.provenCount).toBe(proven);
    expect(unprovenFloorKeys({ items: toItemsPayload(v) })).toEqual(gateUnproven);
  });

  // A detail section that only wins a key once its body is read in (pass two)
  // still lends that body to the checklist line above it; a section that wins
  // by its own heading does not.
  const formsLine = '- [x] Every form exercised, including bad input';
  const formsProof = 'Contact form submitted empty and with a 5,000-character name; both refused with the field message.';
  const privateProof = 'Contact form submitted empty and with a 5,000-character name in a private window; both refused with the field message.';
  it.each([
    ['whose body also names a private window', `${formsLine}\n\n### Forms\n\n${privateProof}\n`, 'forms_exercised', privateProof, { claimed: true, evidence: privateProof, confidence: 'weak' }],
    ['whose body names nothing else', `${formsLine}\n\n### Forms\n\n${formsProof}\n`, 'forms_exercised', formsProof, { claimed: false, evidence: '', confidence: null }],
    ['that wins its own item by its heading', `- [x] build + tsc + preflight green\n\n### Lighthouse on the local build\n\nmobile 88\n`, 'build_green', '', { claimed: false, evidence: '', confidence: null }],
  ])('a checklist line above a detail section %s', (_name, file, key, evidence, auth) => {
    const v = value(parseInternalTest(file));
    const byKey = Object.fromEntries(v.items.map((i) => [i.key, i]));
    expect(byKey[key]).toMatchObject({ claimed: true, evidence, line: 1 });
    expect(byKey.auth_incognito).toMatchObject(auth);
    expect(unprovenFloorKeys({ items: toItemsPayload(v) }).includes(key as (typeof allKeys)[number])).toBe(evidence === '');
  });

  it('derives the eighth item from five evidenced items, never from four', () => {
    const five = ['build green — ok', 'every form exercised — ok', 'unit tests on money — ok', 'consent banner both ways — ok', 'lighthouse run — 90'];
    const file = (lines: string[]) => lines.map((l) => `- [x] ${l}`).join('\n');
    expect(value(parseInternalTest(file(five))).items[7]!.claimed).toBe(true);
    const four = value(parseInternalTest(file(five.slice(0, 4))));
    expect(four.items[7]!.claimed).toBe(false);
  });

  it('keeps eight ticks without evidence as the hollow case', () => {
    const file = [
      'build green',
      'every form exercised',
      'every locale rtl',
      'unit tests money',
      'consent banner',
      'auth incognito',
      'lighthouse',
      'evidence recorded',
    ]
      .map((l) => `- [x] ${l}`)
      .join('\n');
    const r = parseInternalTest(file);
    expect(value(r).unproven).toHaveLength(8);
    expect(codes(r.problems)).toContain('warning:FLOOR_UNEVIDENCED');
    expect(codes(r.problems)).toContain('warning:NO_COMMIT_SHA');
  });

  it('reads tables by their columns and ignores an item column alone', () => {
    const only = '| Item |\n|---|\n| build green |\n';
    expect(parseInternalTest(only).problems.map((p) => p.code)).toEqual(['NO_STRUCTURE']);
    const both = '| Item | Evidence |\n|---|---|\n| build green | npm run build |\n| lighthouse | |\n| (add rows here) | |\n';
    const v = value(parseInternalTest(both));
    expect(v.items[0]).toMatchObject({ claimed: true, evidence: 'npm run build' });
    expect(v.items[6]).toMatchObject({ claimed: false });
  });

  it('fails without structure, without floor words and on a blank file', () => {
    expect(parseInternalTest('  \n').problems.map((p) => p.code)).toEqual(['EMPTY']);
    const r = parseInternalTest('## Notes\n\nNothing here.\n\n## Misc\n\nMore of nothing.\n');
    expect(r.ok).toBe(false);
    expect(r.problems).toEqual([
      {
        code: 'NO_FLOOR_ITEMS',
        severity: 'error',
        message: 'Nothing in this file matched any of the eight docs/11 §3 floor items. Read as: "Notes", "Misc".',
      },
    ]);
  });

  it('never reads a bare hexadecimal run in prose as the commit', () => {
    const v = value(parseInternalTest('- [x] build green — deadbeefcafe passed\n'));
    expect(v.commitSha).toBeNull();
    expect(value(parseInternalTest('- [x] build green — ok\n\nTested at commit `DEADBEEF1`.\n')).commitSha).toBe('deadbeef1');
  });
});

describe('parseQaReport', () => {
  it('reads two run blocks, newest first, with findings, dimensions and the summary', () => {
    const r = parseQaReport(qaReportFile);
    const v = value(r);
    expect(v.runs.map((run) => run.runNumber)).toEqual([2, 1]);
    expect(v.appendedHistory).toBe(true);
    const latest = v.latest;
    expect(latest).toBe(v.runs[0]);
    expect(latest).toMatchObject({
      runDate: '2026-12-01',
      verdict: 'BLOCKED',
      verdictLine: 'booking still double-charges on retry',
      blockersOpen: 1,
      blockersDeclared: 1,
      commitSha: '9f8e7d6c5b4a',
      branch: 'main',
      project: 'Northside Gym',
      buildType: 'preview',
      paymentsMode: 'test',
      internalTestGrade: 'REAL',
      line: 3,
    });
    expect(latest.findings.map((f) => [f.id, f.severity, f.status, f.statusRaw, f.dimension, f.line])).toEqual([
      ['PAY-1', 'BLOCKER', 'open', 'open', 'Payments', 29],
      ['PAY-2', 'ADVISORY', 'open', "won't fix", 'Payments', 30],
      ['SEC-1', 'BLOCKER', 'fixed', 'fixed', 'Payments', 31],
      ['FRM-1', 'OTHER', 'open', 'open', 'Forms', 37],
    ]);
    expect(latest.dimensions).toEqual([
      { name: 'Security', ran: true, detail: 'opus', reason: '' },
      { name: 'Accessibility', ran: false, detail: '', reason: 'scaled down' },
    ]);
    expect(codes(r.problems)).toEqual(['note:SEVERITY_UNKNOWN@37', 'note:MULTI_RUN']);
    expect(r.problems[1]!.message).toBe(
      '2 runs in this file. Only run 2 is offered for import — earlier runs already on file are returned unchanged, so re-importing is safe.',
    );
    expect(toFindingsPayload(latest)[1]).toEqual({
      id: 'PAY-2',
      dimension: 'Payments',
      severity: 'ADVISORY',
      severity_raw: 'ADVISORY',
      title: 'Receipt wording',
      status: 'open',
      reproduction: '',
      evidence: '',
    });
  });

  it('refuses a PASS with open blockers and counts blockers from the tables', () => {
    const file = [
      '## Run 4 — 2026-12-02 — **PASS**',
      '',
      '| Field | Value |',
      '|---|---|',
      '| Open blockers | 0 |',
      '',
      '| ID | Severity | Title | Status | Reproduction | Evidence |',
      '|---|---|---|---|---|---|',
      '| A-1 | BLOCKER | One | | steps | log |',
      '| A-2 | BLOCKER, not accepted | Two | not fixed | steps | |',
    ].join('\n');
    const r = parseQaReport(file);
    const run = value(r).latest;
    expect(run.blockersOpen).toBe(2);
    expect(codes(r.problems)).toEqual(['warning:FINDING_UNEVIDENCED@10', 'warning:BLOCKER_COUNT_MISMATCH@1', 'error:PASS_WITH_BLOCKERS@1']);
    expect(r.problems[2]!.message).toBe(
      'Run 4 says PASS with 2 open blocker(s) (A-1, A-2). A PASS with open blockers is not a PASS — the database CHECK pass_means_zero_blockers refuses this row.',
    );
  });

  // Counts in the sentences print grouped, as every other figure on the confirm screen does.
  const blockerRows = (n: number) => Array.from({ length: n }, (_, i) => `| B-${i + 1} | BLOCKER | Broken ${i + 1} | open | steps | log |`);
  const runWith = (declared: string, blockers: number) =>
    ['## Run 4 — 2026-12-02 — **BLOCKED**', '', '| Field | Value |', '|---|---|', `| Open blockers | ${declared} |`, '', '| ID | Severity | Title | Status | Reproduction | Evidence |', '|---|---|---|---|---|---|', ...blockerRows(blockers)].join('\n');
  it.each([
    ['a few', '3', 2, 'The summary says 3 open blocker(s); the findings tables carry 2.'],
    ['thousands counted', '2', 1200, 'The summary says 2 open blocker(s); the findings tables carry 1,200.'],
    ['thousands declared', '1,200', 0, 'The summary says 1,200 open blocker(s); the findings tables carry 0.'],
  ])('says how many blockers the summary and the tables hold, grouped: %s', (_name, declared, blockers, sentence) => {
    const mismatch = parseQaReport(runWith(declared, blockers)).problems.find((p) => p.code === 'BLOCKER_COUNT_MISMATCH')!;
    expect(mismatch.message).toBe(`${sentence} The findings win — they are the evidence — but one of the two is wrong.`);
  });

  it('groups the open blockers of a PASS and the runs of a long file', () => {
    const pass = parseQaReport(runWith('1,200', 1200).replace('**BLOCKED**', '**PASS**')).problems.find((p) => p.code === 'PASS_WITH_BLOCKERS')!;
    expect(pass.message).toMatch(/^Run 4 says PASS with 1,200 open blocker\(s\) \(B-1, B-2, /);
    const runs = Array.from({ length: 1000 }, (_, i) => `## Run ${1000 - i} — **BLOCKED**`).join('\n');
    expect(parseQaReport(runs).problems.find((p) => p.code === 'MULTI_RUN')!.message).toBe(
      '1,000 runs in this file. Only run 1000 is offered for import — earlier runs already on file are returned unchanged, so re-importing is safe.',
    );
  });

  it('takes the highest run as latest when blocks are out of order and keeps older errors as warnings', () => {
    const file = [
      '## Run 1 — **PASS**',
      '| ID | Severity | Title | Status | Reproduction | Evidence |',
      '|---|---|---|---|---|---|',
      '| B-1 | BLOCKER | Old | open | r | e |',
      '## Run 2 — **PASS**',
    ].join('\n');
    const r = parseQaReport(file);
    expect(value(r).latest.runNumber).toBe(2);
    expect(codes(r.problems)).toEqual(['warning:PASS_WITH_BLOCKERS@1', 'warning:RUN_ORDER', 'note:MULTI_RUN', 'note:NO_FINDINGS@5']);
  });

  it('treats a deeper Run heading inside a block as commentary, and reports a file without runs', () => {
    const v = value(parseQaReport('## Run 3 — BLOCKED\n### Run 2 recap\ntext\n## Run 1 — PASS\n'));
    expect(v.runs.map((r) => r.runNumber)).toEqual([3, 1]);
    const none = parseQaReport('# Report\n## Summary\n');
    expect(codes(none.problems)).toEqual(['error:NO_RUN_BLOCK', 'note:HEADINGS_SEEN']);
    expect(none.problems[1]!.message).toBe('Headings read instead: "Report", "Summary".');
    expect(codes(parseQaReport('## Run 7\n').problems)).toEqual(['warning:RUN_NO_VERDICT@1', 'note:NO_FINDINGS@1']);
  });
});

describe('parseReleaseHandoff', () => {
  it('reads the env table, runbook, DNS boxes, rollback and checks', () => {
    const r = parseReleaseHandoff(handoffFile);
    const v = value(r);
    expect(v.version).toBe(3);
    expect(v.envTable.map((e) => [e.name, e.preview, e.production, e.isPublic, e.confirmedNonSensitive, e.line])).toEqual([
      ['DATABASE_URL', true, true, false, false, 9],
      ['NEXT_PUBLIC_SITE_URL', true, false, true, false, 10],
      ['stripekey', true, true, false, false, 11],
    ]);
    expect(v.nextPublicCheck).toBe(false);
    expect(v.publicUnconfirmed.map((e) => e.name)).toEqual(['NEXT_PUBLIC_SITE_URL']);
    expect(v.runbookSteps).toEqual(['Wipe test data', 'Rotate secrets', 'Deploy']);
    expect(v.dnsChecks.map((c) => [c.text, c.checked])).toEqual([
      ['A record', true],
      ['CNAME www', false],
      ['HTTPS certificate', true],
      ['production origin set', false],
    ]);
    expect([v.rollbackTarget, v.rollbackNotUndone]).toEqual(['https://prev.example.app', ['database migrations', 'sent e-mails', 'webhooks']]);
    expect(v.prodChecks.map((c) => c.text)).toEqual(['Live payment of 1 ILS — refund after', 'DNS propagated']);
    expect(codes(r.problems)).toEqual([
      'note:ENV_NAME_ODD@11',
      'warning:PUBLIC_ENV_UNCONFIRMED@10',
      'warning:ENV_NOT_SET_BOTH@10',
      'note:ENV_ROTATE_AT_LAUNCH',
      'note:ATTACHMENTS_UNTICKED',
    ]);
    expect(r.problems[1]!.message).toBe(
      '1 client-bundle variable(s) are not confirmed non-sensitive: NEXT_PUBLIC_SITE_URL. Everything with a NEXT_PUBLIC_ or VITE_ prefix is compiled into the JavaScript every visitor downloads (docs/08, Secrets & env). The "NEXT_PUBLIC_ check" box is unticked. The app does not edit the file — confirm each value in the repo, then re-import.',
    );
    expect(v.warnings.map((w) => w.code)).toEqual(['PUBLIC_ENV_UNCONFIRMED', 'ENV_NOT_SET_BOTH']);
    expect(toEnvTablePayload(v)[1]).toMatchObject({ name: 'NEXT_PUBLIC_SITE_URL', is_public: true, confirmed_non_sensitive: false });
  });

  it('groups the counts of its notes about the env table', () => {
    const rows = Array.from({ length: 1200 }, (_, i) => `| NEXT_PUBLIC_V${i} | ✓ | | yes |`);
    const file = ['| NAME | Preview | Production | Rotate at launch |', '|---|---|---|---|', ...rows, '', '## Rollback', 'Instant rollback target: https://x'].join('\n');
    const messages = parseReleaseHandoff(file).problems.map((p) => p.message.split(':')[0]);
    expect(messages).toEqual(
      expect.arrayContaining([
        '1,200 client-bundle variable(s) are not confirmed non-sensitive',
        '1,200 row(s) are not ticked in both Preview and Production',
        '1,200 secret(s) rotate at launch',
      ]),
    );
  });

  it('confirms public rows by the box, unless the table has its own column', () => {
    const ticked = handoffFile.replace('- [ ] NEXT_PUBLIC_ check', '- [x] NEXT_PUBLIC_ check');
    expect(value(parseReleaseHandoff(ticked)).publicUnconfirmed).toEqual([]);
    const own = [
      '| NAME | Preview | Production | Non-sensitive |',
      '|---|---|---|---|',
      '| VITE_KEY | ✓ | ✓ | no |',
      '- [x] NEXT_PUBLIC_ check',
      '## Rollback',
      'Instant rollback target: https://x',
    ].join('\n');
    expect(value(parseReleaseHandoff(own)).publicUnconfirmed.map((e) => e.name)).toEqual(['VITE_KEY']);
  });

  it('needs two of env table, runbook and rollback', () => {
    const envOnly = '| NAME | Preview | Production |\n|---|---|---|\n| A_B | ✓ | ✓ |\n';
    const r = parseReleaseHandoff(envOnly);
    expect(r.problems).toEqual([
      {
        code: 'NOT_A_HANDOFF',
        severity: 'error',
        message:
          'A release handoff pack carries an env var table, a deploy runbook and a rollback section (templates/release-handoff.md). This file has only the env var table.',
      },
    ]);
    const noSteps = `${envOnly}\n## Rollback\nInstant rollback target: [prior URL]\n`;
    const ok = parseReleaseHandoff(noSteps);
    expect(codes(ok.problems)).toEqual(['warning:NO_RUNBOOK', 'warning:NO_DNS', 'warning:NO_ROLLBACK_TARGET@5', 'note:NO_VERSION']);
    expect(value(parseReleaseHandoff(`# Handoff v3\n${noSteps}`)).version).toBe(3);
    expect(codes(parseReleaseHandoff('## Runbook\n1. Deploy\n## Rollback\nInstant rollback target: x\n').problems)).toContain(
      'warning:NO_ENV_TABLE',
    );
    const empty = parseReleaseHandoff('| NAME | Preview |\n|---|---|\n| (add rows here) | |\n');
    expect(codes(empty.problems)).toEqual(['error:NOT_A_HANDOFF', 'note:ENV_TABLE_EMPTY@1']);
  });
});

describe('parseEvidence', () => {
  it('tags the parse with its kind and passes a failure through', () => {
    const r = parseEvidence('qa_report', qaReportFile);
    expect(r.ok && r.value.kind).toBe('qa_report');
    expect(parseEvidence('internal_test', '').problems[0]!.code).toBe('EMPTY');
  });
});
