// A row's help in the whole frame, where "g" then "h" jumps home from
// anywhere but a field: the key that opens the help, or Escape, must hand the
// focus back to the answer, or the next letters typed are taken for the jump.
import { QueryClient } from '@tanstack/react-query';
import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { DEMO_IDS as ID, createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import { mountApp } from '@/test/mountApp';

const client = createDemoClient();
beforeEach(() => resetDemoStore());

async function openDraft() {
  const s = demoState();
  s.briefs = s.briefs.map((b) => (b.id === ID.briefPlanning ? { ...b, status: 'draft' as const } : b));
  const { router } = mountApp(`/briefs/${ID.briefPlanning}`, client, new QueryClient());
  const answer = await screen.findByRole('textbox', { name: /^What does this business actually do\?/ });
  const help = screen.getByRole('button', { name: 'Why “What does this business actually do?” is asked' });
  return { router, answer: answer as HTMLTextAreaElement, help, user: userEvent.setup() };
}

describe('a row’s help in the brief builder', () => {
  it.each([
    ['Escape', '{Escape}'],
    ['the help key again', '{F1}'],
  ])('%s from the help puts the focus back on the answer, caret where it was, so typing goes on', async (_, back) => {
    const { router, answer, help, user } = await openDraft();
    // Where the help is, it says which key reaches it.
    expect(help.getAttribute('aria-keyshortcuts')).toBe('F1');
    await user.clear(answer);
    await user.type(answer, 'A bakery');
    // The caret after "A", not at the end: it comes back where it was.
    answer.setSelectionRange(1, 1);

    await user.keyboard('{F1}');
    expect(document.activeElement).toBe(help);
    expect(screen.getByRole('tooltip').textContent).toMatch(/Filled means: /);
    await user.keyboard(back);
    expect(document.activeElement).toBe(answer);
    expect(screen.queryByRole('tooltip')).toBeNull();

    await user.keyboard(' tough');
    expect(answer.value).toBe('A tough bakery');
    expect(router.state.location.pathname).toBe(`/briefs/${ID.briefPlanning}`);
  });

  it('a help opened with the pointer keeps the focus, where "g" then "h" still jumps home', async () => {
    const { router, help, user } = await openDraft();
    await user.click(help);
    expect(document.activeElement).toBe(help);
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('tooltip')).toBeNull();
    expect(document.activeElement).toBe(help);
    await user.keyboard('gh');
    await waitFor(() => expect(router.state.location.pathname).toBe('/home'));
  });
});
