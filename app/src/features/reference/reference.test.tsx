import { QueryClient } from '@tanstack/react-query';
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import { mountApp } from '@/test/mountApp';
import { AreaField, TextField } from './fields';
import { linesToList, linesToPrices, pricesToLines } from './model';

describe('reference editors', () => {
  it.each([
    ['Setup — ₪4,500', [{ label: 'Setup', value: '₪4,500' }]],
    ['Monthly—from ₪350\n\n  Rush — custom quote ', [{ label: 'Monthly', value: 'from ₪350' }, { label: 'Rush', value: 'custom quote' }]],
    ['No dash here\n— only a value\nOnly a label —', []],
    ['Split — at — the first', [{ label: 'Split', value: 'at — the first' }]],
  ])('reads price lines from %j', (text, prices) => {
    expect(linesToPrices(text)).toEqual(prices);
  });

  it('writes prices back as label, em dash, value', () => {
    expect(pricesToLines([{ label: 'Setup', value: '₪1' }, { label: 'Rush', value: 'quote' }])).toBe('Setup — ₪1\nRush — quote');
    expect(linesToList(' a \n\n b')).toEqual(['a', 'b']);
  });
});

describe('the reference fields', () => {
  function Capped({ Field }: { Field: typeof TextField | typeof AreaField }) {
    const [value, setValue] = useState('');
    return <Field label="Name" maxLength={5} value={value} onChange={setValue} />;
  }

  it.each([
    ['TextField', TextField],
    ['AreaField', AreaField],
  ])('%s says so when a paste is cut at its limit', async (_name, Field) => {
    render(<Capped Field={Field} />);
    const box = screen.getByLabelText('Name') as HTMLInputElement;
    await userEvent.click(box);
    await userEvent.paste('Growth plan');
    expect(box.value).toBe('Growt');
    expect(screen.getByRole('status').textContent).toBe('5 / 5 — the most this field takes.');
    expect(box.getAttribute('aria-describedby')).toBe(screen.getByRole('status').id);
  });
});

describe('Pricing & Stack', () => {
  const client = createDemoClient();
  beforeEach(() => resetDemoStore());

  it('lets the owner add a tier after the last, and a second press delete it', async () => {
    demoState().pricingTiers.length = 0;
    mountApp('/reference', client, new QueryClient());
    expect(await screen.findByText('No tiers yet')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'New tier' }));
    fireEvent.change(screen.getByLabelText('Tier name'), { target: { value: ' Harbour Tier ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create' }));
    await waitFor(() => expect(demoState().pricingTiers.map((t) => [t.name, t.sort_order])).toEqual([['Harbour Tier', 10]]));
    const card = (await screen.findByText('Harbour Tier')).closest('li')!;
    fireEvent.click(within(card).getByRole('button', { name: 'Delete' }));
    fireEvent.click(within(card).getByRole('button', { name: 'Confirm delete' }));
    await waitFor(() => expect(demoState().pricingTiers).toEqual([]));
  });

  it('shows a Client Manager every row with disabled controls', async () => {
    client.demo.setActingRole('cm');
    mountApp('/reference', client, new QueryClient());
    const create = await screen.findByRole('button', { name: 'New tier' });
    expect((create as HTMLButtonElement).disabled).toBe(true);
    for (const button of screen.getAllByRole('button', { name: /^(Edit|Delete)$/ })) expect((button as HTMLButtonElement).disabled).toBe(true);
  });
});
