import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { BrainRail } from '@/features/brain/BrainRail';
import { DEMO_DOC_CATEGORIES, DEMO_DOCS, DEMO_PAYMENTS } from '@/lib/demo';
import { MoneyPanel } from './MoneyPanel';

// Values typed before the limits existed can still be this long: where there is
// no room they show on one line, whole in the tooltip.
const LONG = 'INV-'.padEnd(10_000, '7');
const oneLine = (text: string) => {
  const shown = screen.getAllByTitle(text);
  expect(shown.length).toBeGreaterThan(0);
  for (const el of shown) expect(el.className).toContain('truncate');
};

describe('long typed values in tables and rails', () => {
  it('cuts a ledger row’s invoice number and description to one line with the whole text as its tooltip', () => {
    const row = { ...DEMO_PAYMENTS[0]!, invoice_ref: LONG, description: `Photos ${'x'.repeat(2_000)}`, status: 'invoiced' as const };
    render(<MoneyPanel payments={[row]} now={new Date('2026-09-01T10:00:00Z')} />);
    oneLine(LONG);
    oneLine(row.description);
  });

  it('shows a ledger label of ordinary words whole, to wrap between them, beside one holding a pasted link', () => {
    const link = 'https://drive.example/studio/olive-row/photos';
    const rows = [
      { ...DEMO_PAYMENTS[0]!, id: 'words', description: 'Private-events page, with the enquiry form and two menus' },
      { ...DEMO_PAYMENTS[0]!, id: 'link', description: `Photos at ${link}` },
    ];
    render(<MoneyPanel payments={rows} now={new Date('2026-09-01T10:00:00Z')} />);
    expect(screen.getByText(rows[0]!.description).className).not.toContain('truncate');
    oneLine(rows[1]!.description);
  });

  it('cuts a 716-character knowledge-base category on the rail', () => {
    const category = { ...DEMO_DOC_CATEGORIES[0]!, label: 'c'.repeat(716) };
    render(
      <BrainRail
        categories={[category]}
        docs={DEMO_DOCS.filter((d) => d.category === category.slug)}
        archived={[]}
        activeSlug={null}
        canEdit={false}
        onSelect={() => {}}
        onNewDoc={() => {}}
        onNewCategory={() => {}}
      />,
    );
    oneLine(category.label);
  });
});
