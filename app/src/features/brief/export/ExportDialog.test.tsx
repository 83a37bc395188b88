import { render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { DEMO_IDS, demoState, resetDemoStore } from '@/lib/demo';
import type { ExportDialogProps } from './ExportDialog';
import { ExportDialog } from './ExportDialog';
import { buildPack } from './pack';

resetDemoStore();
const brief = demoState().briefs.find((row) => row.id === DEMO_IDS.briefPlanning)!;
const project = demoState().projects.find((row) => row.id === brief.project_id)!;
const pack = buildPack(brief, project, []);

const props = (patch: Partial<ExportDialogProps>): ExportDialogProps => ({
  open: true,
  pack,
  version: '1.0',
  desktop: true,
  revealLabel: 'Show in Files',
  phase: 'review',
  summary: null,
  error: null,
  onCancel: () => {},
  onExport: () => {},
  onReveal: () => {},
  ...patch,
});

function shown(patch: Partial<ExportDialogProps>) {
  render(<ExportDialog {...props(patch)} />);
  const dialog = screen.getByRole('dialog', { name: 'Export pack — v1.0' });
  const buttons = within(dialog)
    .getAllByRole('button')
    .filter((button) => button.textContent !== '')
    .map((button) => `${button.textContent}${(button as HTMLButtonElement).disabled ? ' (disabled)' : ''}`);
  return { dialog, buttons };
}

describe('ExportDialog phases', () => {
  it.each<[string, Partial<ExportDialogProps>, string[]]>([
    ['in the browser, only a preview', { desktop: false }, ['Close']],
    ['reviewing in the desktop app', {}, ['Cancel', 'Choose a folder & write']],
    ['writing', { phase: 'writing' }, ['Cancel (disabled)', 'Choose a folder & write (disabled)']],
    ['failed', { phase: 'failed', error: { code: 'DEST_NOT_FOUND', message: 'That folder does not exist.', relPath: 'BRIEF.md' } }, ['Cancel', 'Choose a folder & write']],
    ['done', { phase: 'done', summary: { destDir: '/home/casey/kettle', written: ['BRIEF.md'], bytes: 5_300 } }, ['Show in Files', 'Done']],
  ])('%s', (_, patch, buttons) => {
    const view = shown(patch);
    expect(view.buttons).toEqual(buttons);
    const preview = within(view.dialog).queryByTestId('export-preview');
    expect(preview !== null).toBe(patch.desktop === false);
    if (preview) expect(preview.textContent).toContain('Kettle');
    const alert = within(view.dialog).queryByRole('alert');
    expect(alert?.textContent ?? null).toBe(patch.phase === 'failed' ? 'DEST_NOT_FOUNDThat folder does not exist.BRIEF.md' : null);
    const done = within(view.dialog).queryByTestId('export-done');
    expect(done?.textContent ?? null).toBe(patch.phase === 'done' ? '1 file · 5.2 KB/home/casey/kettleBRIEF.md' : null);
    if (patch.phase !== 'done') expect(within(view.dialog).getByText('In the pack — 1 file')).toBeTruthy();
  });

  it('cannot be closed while writing, by its close button or Escape', () => {
    const closes: string[] = [];
    for (const phase of ['review', 'writing'] as const) {
      const view = render(<ExportDialog {...props({ phase, onCancel: () => closes.push(phase) })} />);
      const dialog = screen.getByRole('dialog', { name: 'Export pack — v1.0' });
      within(dialog).queryByRole('button', { name: 'Close' })?.click();
      dialog.dispatchEvent(new Event('cancel', { cancelable: true }));
      view.unmount();
    }
    expect(closes.filter((phase) => phase === 'writing')).toEqual([]);
    expect(closes).toContain('review');
  });
});
