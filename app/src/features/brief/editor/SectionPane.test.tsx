import { describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { EMPTY_BRIEF_DATA } from '@/lib/brief';
import { SectionPane, ROW_HELP_KEY } from './SectionPane';

function renderSection() {
  const none = () => undefined;
  render(
    <SectionPane
      section={1}
      data={EMPTY_BRIEF_DATA}
      readOnly={false}
      animate={false}
      problems={{}}
      onAnswer={none}
      onFlag={none}
      onFlush={none}
      onShapeBlur={none}
      onGoto={none}
      renderAsset={() => null}
    />,
  );
}

const help = (label: string) => screen.getByRole('button', { name: `Why “${label}” is asked` });

// Tab walks the answers, so a letter typed after it lands in the next answer
// and never reaches the app's single-key shortcuts; each question's help is
// one key away from its answer and Tab leads back.
describe('keyboard order in a section of the brief', () => {
  it('goes from answer to answer with Tab, across rows and within one', async () => {
    renderSection();
    const legal = screen.getByLabelText(/^Legal company name/);
    const trading = screen.getByLabelText(/^Trading name/);
    const business = screen.getByRole('textbox', { name: /^What does this business actually do\?/ });
    legal.focus();
    await userEvent.tab();
    expect(document.activeElement).toBe(trading);
    await userEvent.tab();
    expect(document.activeElement).toBe(business);
    await userEvent.tab({ shift: true });
    expect(document.activeElement).toBe(trading);
  });

  it('reaches a question’s help from its answer by its key, shows it, and Tab returns to the answer', async () => {
    renderSection();
    const business = screen.getByRole('textbox', { name: /^What does this business actually do\?/ });
    business.focus();
    fireEvent.keyDown(business, { key: ROW_HELP_KEY });
    expect(document.activeElement).toBe(help('What does this business actually do?'));
    expect(screen.getByRole('tooltip').textContent).toMatch(/^.+Filled means: /);
    await userEvent.tab();
    expect(document.activeElement).toBe(business);
  });

  it('leaves the key alone with a modifier held, and reaches each row’s own help', () => {
    renderSection();
    const trading = screen.getByLabelText(/^Trading name/);
    trading.focus();
    fireEvent.keyDown(trading, { key: ROW_HELP_KEY, ctrlKey: true });
    expect(document.activeElement).toBe(trading);
    fireEvent.keyDown(trading, { key: ROW_HELP_KEY });
    expect(document.activeElement).toBe(help('Company name'));
  });
});
