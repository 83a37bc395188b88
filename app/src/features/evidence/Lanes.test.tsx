import { fireEvent, render, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import qaReportFile from '@/lib/evidence/fixtures/qa-report.md?raw';
import { createDemoClient, DEMO_IDS, resetDemoStore } from '@/lib/demo';
import type { InternalTestRow } from '@/lib/supabase';
import { InternalTestLane, QaLane } from './Lanes';
import { readLanes } from './useEvidence';

beforeEach(() => {
  resetDemoStore();
});

// A QA report that ends in the two shapes that used to take the screen down:
// nesting that overflowed the renderer's stack, and marks it read in quadratic time.
const HOSTILE = [`${qaReportFile}\n\n${'>'.repeat(20_000)}`, `${qaReportFile}\n\n${'*_'.repeat(20_000)}`];

const cardsOf = (lane: HTMLElement) => [...lane.querySelector('ul')!.children] as HTMLElement[];

const openArchivedFile = (card: HTMLElement) => {
  const details = card.querySelector('details')!;
  details.open = true;
  fireEvent(details, new Event('toggle'));
};

describe('evidence lanes', () => {
  it('lays out an archived file only when its disclosure opens, and a hostile one as plain text', async () => {
    const lanes = await readLanes(createDemoClient(), DEMO_IDS.projectRelease);
    const rows = lanes.qaReports.map((r, i) => ({ ...r, raw_markdown: HOSTILE[i % 2]! }));
    const { container } = render(<QaLane rows={rows} />);
    const cards = cardsOf(container);
    expect(cards).toHaveLength(rows.length);
    for (const card of cards) expect(within(card).queryByText(/Double charge on retry/)).toBeNull();
    for (const card of cards) {
      openArchivedFile(card);
      expect(within(card).getByRole('note').textContent).toMatch(/^Shown as plain text: .*Nothing in the file is changed or left out\.$/);
      expect(card.querySelector('pre')!.textContent).toBe(rows[cards.indexOf(card)]!.raw_markdown);
    }
  });

  it('keeps a card that cannot be drawn to its own place', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const lanes = await readLanes(createDemoClient(), DEMO_IDS.projectRelease);
    const good = lanes.internalTests[0]!;
    const broken = { ...good, id: 'broken', run_number: 9, items: null } as unknown as InternalTestRow;
    const { container } = render(<InternalTestLane rows={[broken, good]} />);
    const [bad, fine] = cardsOf(container) as [HTMLElement, HTMLElement];
    expect(within(bad).getByRole('alert').textContent).toMatch(/^RUN 9This card could not be drawn \(.+\)\. The archived record is unchanged/);
    expect(within(fine).queryByRole('alert')).toBeNull();
    expect(within(fine).getByText(/of 8 floor items claimed/)).toBeTruthy();
  });
});
