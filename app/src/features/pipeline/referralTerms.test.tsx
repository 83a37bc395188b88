import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { DataRefusal } from '@/lib/data/errors';
import { BackendError } from '@/lib/data/internal';
import { NO_COMMERCIAL_TERMS, type CommercialTerms } from '@/lib/data/partner';
import { dataProviders } from '@/test/dataProviders';
import { ReferralPricingCard } from './ReferralPricing';
import { checkForm, describeCommercialFailure, diffTerms, formStateOf, hasAnyTerms, termsFromForm } from './referralTerms';

const TERMS: CommercialTerms = { ...NO_COMMERCIAL_TERMS, clientSetupPrice: 20000, clientMonthlyPrice: 900, currency: 'USD', commissionRate: 10 };

describe('referral terms', () => {
  it('round-trips the form, writing null for the figure the mode hides', () => {
    const form = formStateOf(TERMS);
    expect(form).toMatchObject({ mode: 'rate', currency: 'USD', rate: 10 });
    expect(termsFromForm({ ...form, mode: 'amount', amount: 500 })).toMatchObject({ commissionRate: null, commissionAmount: 500 });
    expect(formStateOf({ ...TERMS, commissionRate: null, commissionAmount: 300 }).mode).toBe('amount');
    expect(termsFromForm({ ...form, currency: '  ' }).currency).toBeNull();
  });

  it.each([
    ['typing usd', { currency: 'usd' }, {}],
    ['changing only the monthly price', { monthlyPrice: 950 }, { clientMonthlyPrice: 950 }],
    ['switching to a flat amount', { mode: 'amount' as const, amount: 400 }, { commissionRate: null, commissionAmount: 400 }],
    ['typing eur', { currency: 'eur' }, { currency: 'EUR' }],
  ])('patches only what differs after %s', (_, change, patch) => {
    const check = checkForm({ ...formStateOf(TERMS), ...change });
    expect(check.problem).toBeNull();
    expect(diffTerms(TERMS, check.terms!)).toEqual(patch);
  });

  it.each([
    [{ rate: 100.5 }, 'COMMISSION_RATE_RANGE'],
    [{ currency: 'US' }, 'CURRENCY_SHAPE'],
    [{ setupPrice: -1 }, 'PRICE_NEGATIVE'],
  ])('reports %o as %s', (change, code) => {
    const check = checkForm({ ...formStateOf(TERMS), ...change });
    expect(check).toMatchObject({ terms: null, code });
    expect(check.problem).toBeTruthy();
  });

  it('knows whether any term is set', () => {
    expect(hasAnyTerms(NO_COMMERCIAL_TERMS)).toBe(false);
    expect(hasAnyTerms({ ...NO_COMMERCIAL_TERMS, partnerId: 'p' })).toBe(true);
  });

  it.each([
    ['a trigger wall', new BackendError({ message: 'PROJECT_COMMERCIAL_COLUMN: permission', code: '42501' }), { code: 'PROJECT_COMMERCIAL_COLUMN', message: expect.stringMatching(/^Only an owner or a Client Manager/), hint: 'PROJECT_COMMERCIAL_COLUMN: permission' }],
    ['a data refusal', new DataRefusal('CURRENCY_SHAPE', 'bad', 'three letters'), { code: 'CURRENCY_SHAPE', message: 'bad', hint: 'three letters' }],
    ['a transport failure', new TypeError('Failed to fetch'), { code: null, message: 'Failed to fetch', hint: expect.stringMatching(/^That is not the database refusing/) }],
    ['nothing', null, { code: null, message: 'The terms were not saved.', hint: expect.stringMatching(/cannot classify/) }],
  ])('classifies %s', (_, thrown, expected) => {
    expect(describeCommercialFailure(thrown)).toEqual(expected);
  });
});

describe('the referral and pricing card', () => {
  const renderCard = (terms: CommercialTerms, onSave = vi.fn(), role: 'owner' | 'dev' = 'owner') =>
    render(<ReferralPricingCard role={role} terms={terms} partners={[{ id: 'p1', name: 'Ronen', active: false }]} busy={false} failure={null} onSave={onSave} onClear={vi.fn()} />, {
      wrapper: dataProviders(),
    });
  const save = () => screen.getByRole('button', { name: 'Save the terms' }) as HTMLButtonElement;

  it('keeps Save off until something changes and sends that one field', () => {
    const onSave = vi.fn();
    renderCard(TERMS, onSave);
    expect(save().disabled).toBe(true);
    expect(screen.getByRole('option', { name: 'Ronen (inactive)' })).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Monthly (internal — never shown to partners)'), { target: { value: '1000' } });
    fireEvent.click(save());
    expect(onSave).toHaveBeenCalledWith({ clientMonthlyPrice: 1000 });
  });

  it('shows a rate out of range on the commission field and disables Save', () => {
    renderCard(TERMS);
    fireEvent.change(screen.getByLabelText('Commission rate'), { target: { value: '100.5' } });
    expect(save().disabled).toBe(true);
    expect(screen.getByText(/0 to 100, not 100.5/)).toBeTruthy();
  });

  it('shows its three-letter currency without the limit line, and says so once a fourth letter is refused', async () => {
    renderCard(TERMS);
    const currency = screen.getByLabelText('Currency') as HTMLInputElement;
    expect(currency.value).toBe('USD');
    expect(screen.queryByText(/this field takes/)).toBeNull();
    await userEvent.type(currency, 'X');
    expect(currency.value).toBe('USD');
    expect(screen.getByRole('status').textContent).toBe('3 / 3 — the most this field takes.');
  });

  it('offers Clear only when a term is set, and nothing without the capability', () => {
    renderCard(NO_COMMERCIAL_TERMS);
    expect(screen.queryByRole('button', { name: 'Clear all terms' })).toBeNull();
    const { container } = renderCard(TERMS, vi.fn(), 'dev');
    expect(container.textContent).toBe('');
  });
});
