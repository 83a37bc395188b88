// Every count a screen prints beside its word: one reads in the singular,
// and an age of no days reads "today".
import { render, screen } from '@testing-library/react';
import type { ReactElement } from 'react';
import { describe, expect, it } from 'vitest';
import { funnelTooltip } from '@/components/viz/FunnelStrip';
import { describeBytes } from '@/lib/data/agreements';
import { DEMO_CLIENT_INTERACTIONS, DEMO_CLIENTS, DEMO_EXCHANGE_RATES, DEMO_QA_REPORTS } from '@/lib/demo';
import type { ClientFileRow } from '@/lib/supabase';
import { ClientFilesPanel } from './clients/ClientFilesPanel';
import { launchSentence } from './clients/derive';
import { RegisterPanel } from './clients/RegisterPanel';
import { Timeline } from './clients/Timeline';
import { RatesPanel } from './costs/RatesPanel';
import { EvidenceSummary } from './evidence/EvidenceSummary';
import { QaLane } from './evidence/Lanes';
import { InsightsScreenView } from './insights/InsightsRoute';
import { daysInStageTitle } from './pipeline/model';

const NOW = new Date('2026-09-01T10:00:00Z');
const DAY = 86_400_000;
const lead = { ...DEMO_CLIENTS[0]!, id: 'c-lead', stage: 'lead' as const, monthly_retainer: null };
const file: ClientFileRow = {
  id: 'f1',
  client_id: lead.id,
  filename: 'logo.svg',
  storage_path: `${lead.id}/f1.svg`,
  mime: 'image/svg+xml',
  bytes: 2048,
  uploaded_by: null,
  created_at: '2026-08-30T09:00:00Z',
};
const rate = { ...DEMO_EXCHANGE_RATES.find((r) => r.currency === 'USD')!, ils_rate: 3.7, updated_at: new Date(NOW.getTime() - 3_600_000).toISOString() };

const drawn = (element: ReactElement) => render(element).container.textContent ?? '';

describe('counted words', () => {
  it.each<[string, () => string, string]>([
    ['the funnel’s top', () => funnelTooltip([{ stage: 'lead', label: 'Lead', count: 1, pctOfFirst: 100 }], 0), '1 client — the top of the funnel.'],
    ['a card’s days in stage', () => daysInStageTitle(1), '1 day in this stage'],
    ['a launch a day away', () => launchSentence(new Date(NOW.getTime() + DAY).toISOString(), NOW), 'Launch target in 1 day.'],
    ['a launch a day past', () => launchSentence(new Date(NOW.getTime() - DAY).toISOString(), NOW), 'Launch target was 1 day ago.'],
    ['a one-byte document', () => describeBytes(1), '1 byte'],
  ])('%s', (_, text, expected) => {
    expect(text()).toBe(expected);
  });

  it.each<[string, () => ReactElement, string | RegExp]>([
    [
      'the Insights funnel',
      () => <InsightsScreenView role="owner" clients={[lead]} payments={[]} costs={[]} rates={[]} now={NOW} />,
      '1 lead',
    ],
    ['a QA card', () => <QaLane rows={[{ ...DEMO_QA_REPORTS[0]!, blockers_open: 1 }]} />, '1 BLOCKER'],
    ['a QA chip', () => <EvidenceSummary qaReport={{ ...DEMO_QA_REPORTS[0]!, blockers_open: 1 }} size="sm" />, /· 1 blocker$/],
    ['a client’s timeline', () => <Timeline interactions={DEMO_CLIENT_INTERACTIONS.slice(0, 1)} profiles={[]} />, '1 entry'],
    ['a client’s files', () => <ClientFilesPanel files={[file]} uploads={[]} />, '1 file'],
    ['the client register', () => <RegisterPanel clients={[lead]} />, '1 client'],
  ])('%s', (_, element, expected) => {
    // The whole text of one element: "1 lead" is not found inside "1 leads".
    render(element());
    expect(screen.getAllByText(expected).length).toBeGreaterThan(0);
  });

  it('dates a rate set today as today', () => {
    const text = drawn(
      <RatesPanel rates={[rate]} now={NOW} refreshed={{}} mayManage busyCurrency={null} refreshing={false} onRefresh={() => {}} onSetRate={() => {}} />,
    );
    expect(text).toContain('Set today');
    expect(text).not.toContain('0 days');
  });
});
