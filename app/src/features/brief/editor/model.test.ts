// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { EMPTY_BRIEF_DATA, getField, type BriefData } from '@/lib/brief';
import { coerceSectionId, editability, fieldState, flagPromptsForSection, sectionProgress, selfGated, typedFieldProblem, withFlag } from './model';

describe('typedFieldProblem', () => {
  it.each(['12000', '12,000', '₪12,000', '$5k', '12 000 ILS', 'USD 5,000', '12k to 18k', '₪12,000 — ₪18,000', '5k...8k'])('money %j passes', (text) => {
    expect(typedFieldProblem('money', text)).toBeNull();
  });
  it.each(['banana', '1e999', '-999999'])('money %j fails', (text) => {
    expect(typedFieldProblem('money', text)).toMatch(/^This doesn’t look like an amount/);
  });
  it.each([
    ['email', 'not-an-email', false],
    ['email', 'dana@harbour.example', true],
    ['email', 'a@b', false],
    ['url', 'https://harbour.example', true],
    ['url', 'harbour.example', false],
    ['date', '2026-02-30', false],
    ['date', '2028-02-29', true],
    ['date', 'none', false],
    ['email', '   ', true],
  ] as const)('%s %j ok=%s', (kind, text, ok) => {
    expect(typedFieldProblem(kind, text) === null).toBe(ok);
  });
});

describe('rail counts and triggers', () => {
  it('an existing presence lights rows in §3 and §9 and grows their totals by one', () => {
    const before = [sectionProgress(3, EMPTY_BRIEF_DATA), sectionProgress(9, EMPTY_BRIEF_DATA)];
    const lit: BriefData = { ...EMPTY_BRIEF_DATA, values: { 'client.existing_presence': { on: true, detail: 'old.example' } } };
    const after = [sectionProgress(3, lit), sectionProgress(9, lit)];
    expect(after.map((p) => p.total)).toEqual(before.map((p) => p.total + 1));
    expect(fieldState(getField('audience.glossary_source'), lit)).toMatchObject({ visible: true, required: true, litBecause: expect.stringMatching(/^required because/) });
  });

  it('a flag adds its row to §6; self-gated toggles stay visible', () => {
    expect(flagPromptsForSection(6).map((p) => p.flag)).toEqual(['brandFontsExist', 'brandFontLacksScript', 'whatsappContact', 'ticketing', 'nativeWrapper']);
    expect(flagPromptsForSection(8).map((p) => p.flag)).toEqual(['paymentHeavy']);
    const on = withFlag(EMPTY_BRIEF_DATA, 'brandFontsExist', true);
    expect(sectionProgress(6, on).total).toBe(sectionProgress(6, EMPTY_BRIEF_DATA).total + 1);
    expect(selfGated(getField('client.existing_presence'))).toBe(true);
    expect(fieldState(getField('client.existing_presence'), EMPTY_BRIEF_DATA).visible).toBe(true);
  });

  it('editability and section ids', () => {
    expect(editability('draft', 'cm').editable).toBe(true);
    expect(editability('draft', 'qa').reason).toBe('Briefs are authored by the Client Manager.');
    expect(editability('signed', 'owner').reason).toMatch(/^This version is signed/);
    expect([coerceSectionId('7'), coerceSectionId(11), coerceSectionId('x'), coerceSectionId(2.5)]).toEqual([7, 1, 1, 1]);
  });
});
