import { render, screen, within } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, DEMO_IDS, resetDemoStore } from '@/lib/demo';
import { parseEvidence } from '@/lib/evidence';
import type { QaReportRow } from '@/lib/supabase';
import { JOINED_LIMIT, LIST_LIMIT } from './bounded';
import { ConfirmPanel } from './ConfirmPanel';
import { QaLane } from './Lanes';
import { readLanes } from './useEvidence';

beforeEach(() => {
  resetDemoStore();
});

const FINDINGS = 500;
const id = (i: number) => `QA-${i}`;
// Every fourth finding carries a severity the parser only notes, so the problems run long too.
const report = (run: number, count: number) =>
  [
    `## Run ${run} — 2026-12-02 — **PASS**`,
    '',
    '### Findings',
    '',
    '| ID | Severity | Title | Status |',
    '|---|---|---|---|',
    ...Array.from({ length: count }, (_, i) => `| ${id(i)} | ${i % 4 === 0 ? 'MAJOR' : 'ADVISORY'} | Wrong total ${i} | open |`),
  ].join('\n');

/** The innermost element whose text, across the pieces it is drawn in, matches `pattern`. */
const joinedText = (root: HTMLElement, pattern: RegExp) =>
  within(root).getByText((_, el) => el !== null && pattern.test(el.textContent ?? '') && ![...el.children].some((c) => pattern.test(c.textContent ?? '')));

function parsedQa(run: number, count: number) {
  const result = parseEvidence('qa_report', report(run, count));
  if (!result.ok || result.value.kind !== 'qa_report') throw new Error('the report did not parse');
  return { parse: result.value, problems: result.problems, run: result.value.value.latest };
}

describe('long lists are drawn bounded and counted', () => {
  it('the confirm screen draws the first findings and problems and says how many more', async () => {
    const { parse, problems } = parsedQa(4, FINDINGS);
    const previous = (await readLanes(createDemoClient(), DEMO_IDS.projectRelease)).qaReports[0]!;
    render(<ConfirmPanel parse={parse} problems={problems} consequence="This will archive." previousQaRun={previous} />);
    const archived = screen.getByRole('region', { name: 'What will be archived' });
    expect(within(archived).getByText(`Findings · ${FINDINGS}`)).toBeTruthy();
    expect(within(archived).getAllByText(/^Wrong total \d+$/)).toHaveLength(LIST_LIMIT);
    expect(within(archived).getByText(`and ${FINDINGS - LIST_LIMIT} more`)).toBeTruthy();
    const notes = screen.getByRole('region', { name: 'Parser notes' });
    expect(within(notes).getAllByText('SEVERITY_UNKNOWN', { exact: false })).toHaveLength(LIST_LIMIT);
    expect(within(notes).getByText(`and ${problems.length - LIST_LIMIT} more`)).toBeTruthy();
    // The delta's ids against the archived run: the first few, then the count of the rest.
    expect(joinedText(archived, new RegExp(`^${id(0)} · ${id(1)} · .* · ${id(JOINED_LIMIT - 1)} · and ${FINDINGS - JOINED_LIMIT} more$`))).toBeTruthy();
  });

  it('a QA card lists the first ids of each delta bucket, then how many more', () => {
    const { run } = parsedQa(2, FINDINGS);
    const row = (n: number, findings: QaReportRow['findings']) =>
      ({
        id: `qa-${n}`,
        project_id: 'p',
        run_number: n,
        verdict: 'BLOCKED',
        blockers_open: 0,
        verdict_line: null,
        internal_test_grade: null,
        findings,
        imported_at: '2026-12-02T10:00:00Z',
        raw_markdown: '',
      }) as unknown as QaReportRow;
    const newer = row(2, run.findings.map((f) => ({ id: f.id, severity: f.severity, title: f.title, status: f.status })));
    const { container } = render(<QaLane rows={[newer, row(1, [])]} />);
    const ids = joinedText(container, new RegExp(`^${id(0)} · `));
    expect(ids.textContent).toBe(`${Array.from({ length: JOINED_LIMIT }, (_, i) => id(i)).join(' · ')} · and ${FINDINGS - JOINED_LIMIT} more`);
  });
});
