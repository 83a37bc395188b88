import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { ArchivedFile } from './ArchivedFile';

// jsdom, like the desktop's web view, does not make a scroll box focusable by
// itself: the reader is reached only because it says so.
describe('the archived file', () => {
  const file = '## Run 3 — 2026-12-01 — **BLOCKED**\n\nThe whole report.\n';

  it('is reached by Tab in the lane, after the wide reader’s button, and the wide reader opens with it focused', async () => {
    render(<ArchivedFile raw={file} title="QA report run 3" importedAt="2026-12-01T10:00:00Z" />);
    await userEvent.click(screen.getByText('The archived file'));
    const wide = screen.getByRole('button', { name: 'Open in a wide reader' });
    wide.focus();
    await userEvent.tab();
    const reader = screen.getByRole('region', { name: 'The archived file' });
    expect(document.activeElement).toBe(reader);
    expect(reader.tabIndex).toBe(0);

    await userEvent.click(wide);
    expect(document.activeElement).toBe(screen.getByRole('region', { name: 'QA report run 3, the archived file' }));
  });
});
