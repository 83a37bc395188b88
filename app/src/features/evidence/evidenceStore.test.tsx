import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { dataProviders } from '@/test/dataProviders';
import { DEMO_INTERNAL_TESTS, DEMO_QA_REPORTS, DEMO_RELEASE_HANDOFFS, resetDemoStore } from '@/lib/demo';
import { describeEvidence, EvidenceSummary } from './EvidenceSummary';
import { findingStatusTone, severityTone } from './tones';
import { evidenceStats, projectLabel } from './useEvidence';

const [test] = DEMO_INTERNAL_TESTS;
const blocked = DEMO_QA_REPORTS[0]!;
const passed = DEMO_QA_REPORTS[2]!;
const pack = DEMO_RELEASE_HANDOFFS[0]!;

describe('evidence chips', () => {
  it('spell the same entries at both densities and as one sentence', () => {
    const { container, rerender } = render(<EvidenceSummary internalTest={test} qaReport={blocked} handoff={pack} size="sm" />);
    expect(container.textContent).toContain(`TEST r${test!.run_number} ${test!.status.toUpperCase()}`);
    expect(container.textContent).toContain('QA r1 · 2 blockers');
    expect(screen.getByText('QA run 1: BLOCKED, 2 open blockers')).toBeTruthy();
    expect(container.textContent).toContain('PACK v1 SUBMITTED');
    rerender(<EvidenceSummary qaReport={passed} size="md" />);
    expect(container.textContent).toBe('QA r2 PASS');
    expect(describeEvidence({ qaReport: passed, internalTest: null, showAbsent: true })).toBe(
      'No internal test imported · QA run 2: PASS · No handoff pack imported',
    );
    rerender(<EvidenceSummary qaReport={null} />);
    expect(container.innerHTML).toBe('');
  });

  it('read the lanes themselves given only a project id, showing absent ones', async () => {
    resetDemoStore();
    render(<EvidenceSummary projectId="no-such-project" />, { wrapper: dataProviders() });
    expect(await screen.findByText('NO TEST')).toBeTruthy();
    expect(screen.getByText('NO QA')).toBeTruthy();
    expect(screen.getByText('NO PACK')).toBeTruthy();
  });
});

describe('store helpers', () => {
  it('projectLabel drops a client prefix only at a word end', () => {
    expect(projectLabel({ client_name: 'North', name: 'Northside Gym' })).toBe('North · Northside Gym');
    expect(projectLabel({ client_name: 'North Bakery', name: 'North Bakery — site' })).toBe('North Bakery — site');
    expect(projectLabel({ client_name: ' ', name: 'Solo' })).toBe('Solo');
  });
  it('evidenceStats is nothing while loading and counts the newest run otherwise', () => {
    expect(evidenceStats(undefined)).toBeUndefined();
    expect(evidenceStats({ internalTests: [], qaReports: [blocked], releaseHandoffs: [] })).toEqual({
      internalTests: 0,
      qaReports: 1,
      releaseHandoffs: 0,
      openBlockers: 2,
    });
  });
  it('tones follow the negation rule', () => {
    expect([severityTone('BLOCKER, not accepted'), severityTone('ACCEPTED-IN-WRITING'), severityTone('MINOR')]).toEqual(['danger', 'warn', 'neutral']);
    expect([findingStatusTone('fixed'), findingStatusTone('not fixed'), findingStatusTone('withdrawn'), findingStatusTone('accepted')]).toEqual([
      'ok',
      'danger',
      'neutral',
      'warn',
    ]);
  });
});
