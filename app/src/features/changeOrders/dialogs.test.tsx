import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { textLimit } from '@/lib/data';
import { DEMO_IDS as ID, demoState, resetDemoStore } from '@/lib/demo';
import type { PricingAddOnRow } from '@/lib/supabase';
import { ChangeOrderDialog } from './ChangeOrderDialog';
import { RecordAcceptanceDialog } from './RecordAcceptanceDialog';

describe('the change-order dialogs hold composed texts to their limits', () => {
  it('refuses at the title field a catalogue name longer than an order title may be', () => {
    const name = 'Menu translation into a second and third language, with a proof-reading pass by a native speaker and a printed copy for the counter ahead of the summer season';
    expect(name.length).toBeGreaterThan(textLimit('change_orders', 'title'));
    const addOn = { id: 'a1', name, prices: [{ label: 'Once', value: '+900 ₪' }], note: null, band: 'low', sort_order: 1 } as unknown as PricingAddOnRow;
    const onSubmit = vi.fn();
    render(
      <ChangeOrderDialog open clientId="c1" projects={[]} addOns={[addOn]} rates={{ ILS: 1 }} busy={false} error={null} onClose={vi.fn()} onSubmit={onSubmit} />,
    );
    const dialog = screen.getByRole('dialog');
    fireEvent.change(within(dialog).getByLabelText(/From the price list/), { target: { value: 'a1' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Use this' }));
    expect(within(dialog).getByText(`Title: ${name.length} characters; the limit is 146. The contract sent for signature puts “Change order:” before it.`)).toBeTruthy();
    const quote = within(dialog).getByRole('button', { name: 'Quote' }) as HTMLButtonElement;
    expect(quote.disabled).toBe(true);
    fireEvent.change(within(dialog).getByLabelText(/^Title/), { target: { value: 'Second language on the menu' } });
    expect(quote.disabled).toBe(false);
  });

  it('says so when the title reaches its 146 characters, typed or pasted', async () => {
    render(<ChangeOrderDialog open clientId="c1" projects={[]} addOns={[]} rates={{ ILS: 1 }} busy={false} error={null} onClose={vi.fn()} onSubmit={vi.fn()} />);
    const title = screen.getByLabelText(/^Title/) as HTMLInputElement;
    await userEvent.click(title);
    await userEvent.paste('x'.repeat(200));
    expect(title.value).toHaveLength(146);
    expect(screen.getByRole('status').textContent).toBe('146 / 146 — the most this field takes.');
    await userEvent.type(title, '{Backspace}');
    expect(screen.queryByText(/the most this field takes/)).toBeNull();
    await userEvent.type(title, 'yz');
    expect(title.value).toBe(`${'x'.repeat(145)}y`);
    expect(screen.getByText('146 / 146 — the most this field takes.')).toBeTruthy();
  });

  it('holds what was said to what the screenshot’s name leaves of the note', () => {
    resetDemoStore();
    const order = demoState().changeOrders.find((o) => o.id === ID.changeOrderAccepted)!;
    const file = 'whatsapp-2026-09-01.png';
    const typed = 'y'.repeat(4990);
    const props = { open: true, order, busy: false, error: null, onPickFile: vi.fn(), onClose: vi.fn(), onSubmit: vi.fn() };
    const { rerender } = render(<RecordAcceptanceDialog {...props} attachment={null} />);
    fireEvent.change(screen.getByLabelText(/What was said/), { target: { value: typed } });
    const recordIt = screen.getByRole('button', { name: 'Record it' }) as HTMLButtonElement;
    expect(recordIt.disabled).toBe(false);
    rerender(<RecordAcceptanceDialog {...props} attachment={file} />);
    expect(screen.getByText('What was said: 4,990 characters; the limit is 4,962. The screenshot’s name is stored with it.')).toBeTruthy();
    expect(recordIt.disabled).toBe(true);
  });
});
