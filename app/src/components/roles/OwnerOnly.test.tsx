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

  it('adds nothing when allowed', () => {
    const { container } = render(
      <OwnerOnly allowed what="Editing a cost">
        <button>Edit</button>
      </OwnerOnly>,
    );
    expect(container.innerHTML).toBe('<button>Edit</button>');
  });
});
