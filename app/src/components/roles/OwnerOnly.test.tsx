import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { OwnerOnly } from './OwnerOnly';

const SENTENCE = 'Editing a cost is the owner’s. You can read everything on this screen.';

describe('OwnerOnly', () => {
  it('puts the reason on a wrapper around the disabled control, where a tooltip can open', async () => {
    render(
      <OwnerOnly allowed={false} what="Editing a cost">
        <button disabled>Edit</button>
      </OwnerOnly>,
    );
    const button = screen.getByRole('button', { name: 'Edit' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    const wrapper = button.parentElement!;
    expect(wrapper.getAttribute('title')).toBe(SENTENCE);
    await userEvent.tab();
    expect((await screen.findByRole('tooltip')).textContent).toBe(SENTENCE);
  });

  it('shows the reason once under the pointer: the bubble, with the title lifted until the pointer leaves', async () => {
    render(
      <OwnerOnly allowed={false} what="Editing a cost">
        <button disabled>Edit</button>
      </OwnerOnly>,
    );
    const wrapper = screen.getByRole('button', { name: 'Edit' }).parentElement!;
    await userEvent.hover(wrapper);
    expect((await screen.findByRole('tooltip')).textContent).toBe(SENTENCE);
    expect(wrapper.closest('[title]')).toBeNull();
    await userEvent.unhover(wrapper);
    expect(wrapper.getAttribute('title')).toBe(SENTENCE);
  });

  it('adds nothing when allowed', () => {
    const { container } = render(
      <OwnerOnly allowed what="Editing a cost">
        <button>Edit</button>
      </OwnerOnly>,
    );
    expect(container.innerHTML).toBe('<button>Edit</button>');
  });
});
