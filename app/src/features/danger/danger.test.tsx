import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, within } from '@testing-library/react';
import { APP_ROLE_NAMES } from '@/lib/supabase';
import type { PurgeFailure } from '@/lib/purge';
import { countLabel, DangerSection, DeleteDraftDialog, DeleteProjectDialog, PurgeRefusalNote, renderFor } from '.';

const COUNTS = { briefs: 2, brief_assets: 1, brief_amendments: 0, transitions: 5, internal_tests: 1, qa_reports: 3, release_handoffs: 1 };

function projectDialog(over: Partial<Parameters<typeof DeleteProjectDialog>[0]> = {}) {
  const props = {
    open: true,
    slug: 'olive-row',
    projectName: 'Olive Row website',
    clientName: 'Olive Row',
    counts: COUNTS,
    busy: false,
    failure: null,
    onCancel: vi.fn(),
    onConfirm: vi.fn(),
    ...over,
  };
  return { props, ...render(<DeleteProjectDialog {...props} />) };
}

const confirmButton = () => screen.getByRole('button', { name: 'Delete olive-row' });
const slugField = () => screen.getByLabelText(/Type the project slug to confirm/);

describe('DangerSection', () => {
  it('is there for the owner alone, absent (not disabled) for everyone else', () => {
    expect(APP_ROLE_NAMES.filter(renderFor)).toEqual(['owner']);
    expect(renderFor(null)).toBe(false);
    const { container } = render(<DangerSection role="cm" action="Delete this project…" onOpen={() => {}}>Gone.</DangerSection>);
    expect(container.innerHTML).toBe('');
  });

  it('opens its dialog from the button and carries the region id', () => {
    const onOpen = vi.fn();
    render(
      <DangerSection role="owner" action="Delete this project…" id="project-danger" onOpen={onOpen}>
        Removes the project and its history.
      </DangerSection>,
    );
    const region = screen.getByRole('region', { name: 'Delete' });
    expect(region.id).toBe('project-danger');
    expect(within(region).getByText('Owner only · not reversible')).toBeTruthy();
    fireEvent.click(within(region).getByRole('button', { name: 'Delete this project…' }));
    expect(onOpen).toHaveBeenCalledTimes(1);
  });
});

describe('DeleteProjectDialog', () => {
  it.each([
    ['', false],
    ['olive-row', true],
    ['  olive-row  ', true],
    ['Olive-Row', false],
    ['olive-ro', false],
  ])('with %j typed, the confirm button is enabled: %s', (typed, enabled) => {
    const { props } = projectDialog();
    fireEvent.change(slugField(), { target: { value: typed } });
    expect(confirmButton()).toHaveProperty('disabled', !enabled);
    expect(slugField().getAttribute('aria-invalid')).toBe(String(typed.trim() !== '' && !enabled));
    if (enabled) {
      fireEvent.click(confirmButton());
      expect(props.onConfirm).toHaveBeenCalledWith('olive-row');
    }
  });

  it('lists what goes in order with singular and plural labels, and counts first', () => {
    projectDialog();
    const lines = screen.getAllByRole('listitem').map((li) => li.textContent);
    expect(lines).toEqual(['2brief versions', '1brief asset', '0amendments', '5stage transitions', '1internal test run', '3QA runs', '1handoff pack']);
    const { rerender, props } = projectDialog({ counts: null });
    rerender(<DeleteProjectDialog {...props} counts={null} />);
    expect(screen.getByText('Counting what this would remove…')).toBeTruthy();
  });

  it('starts every opening from an empty field', () => {
    const { props, rerender } = projectDialog();
    fireEvent.change(slugField(), { target: { value: 'olive-row' } });
    rerender(<DeleteProjectDialog {...props} open={false} />);
    rerender(<DeleteProjectDialog {...props} open />);
    expect(slugField()).toHaveProperty('value', '');
    expect(confirmButton()).toHaveProperty('disabled', true);
  });

  it('holds still while busy and shows the refusal', () => {
    const failure: PurgeFailure = { code: 'PURGE_SLUG_MISMATCH', message: 'this deletes olive-row, and the confirmation reads x — they have to match.', hint: 'Type it.' };
    projectDialog({ busy: true, failure });
    expect(screen.getByRole('button', { name: 'Cancel' })).toHaveProperty('disabled', true);
    expect(screen.queryByRole('button', { name: 'Close' })).toBeNull();
    expect(screen.getByRole('alert').textContent).toContain('PURGE_SLUG_MISMATCH');
  });
});

describe('DeleteDraftDialog', () => {
  const draft = (assets: number | null | undefined, amendments: number | null | undefined) =>
    render(
      <DeleteDraftDialog
        open
        version="1.1"
        projectName="Olive Row website"
        clientName="Olive Row"
        assets={assets}
        amendments={amendments}
        busy={false}
        failure={null}
        onCancel={() => {}}
        onConfirm={() => {}}
      />,
    );

  it('names the draft by its display version', () => {
    draft(0, 0);
    expect(screen.getByRole('dialog', { name: 'Delete draft v1.1' })).toBeTruthy();
    expect(screen.queryByText('What goes with it')).toBeNull();
  });

  it.each<[number | null | undefined, number | null | undefined, string[]]>([
    [null, undefined, ['·counting brief assets…']],
    [1, null, ['1brief asset', '·counting amendment entries…']],
    [3, 1, ['3brief assets', '1amendment entry']],
    [0, 2, ['2amendment entries']],
  ])('with assets %s and amendments %s it lists %j, never a pending 0', (assets, amendments, lines) => {
    draft(assets, amendments);
    expect(screen.getByText('What goes with it')).toBeTruthy();
    expect(screen.getAllByRole('listitem').map((li) => li.textContent)).toEqual(lines);
  });
});

describe('PurgeRefusalNote', () => {
  it.each<[PurgeFailure, string, string]>([
    [{ code: 'PURGE_NOT_OWNER', message: 'a dev may not delete this.', hint: 'Ask the owner.' }, 'PURGE_NOT_OWNER', 'Refused before anything was removed. The UI predicts; the database decides.'],
    [{ code: null, message: 'PURGE_FROM_A_NEWER_BACKEND: no.', hint: null }, 'PURGE_FROM_A_NEWER_BACKEND', 'Refused before anything was removed. The UI predicts; the database decides.'],
    [{ code: null, message: 'fetch failed', hint: null }, 'Nothing was deleted', 'That is not the database refusing — it is the backend not answering. Nothing was removed.'],
  ])('heads %o with %j', (failure, head, tail) => {
    render(<PurgeRefusalNote failure={failure} />);
    const lines = [...screen.getByRole('alert').querySelectorAll('p')].map((p) => p.textContent);
    expect(lines[0]).toBe(head);
    expect(lines).toContain(failure.message);
    expect(lines.at(-1)).toBe(tail);
    expect(lines).toHaveLength(failure.hint ? 4 : 3);
  });

  it('counts with the label that fits', () => {
    expect([countLabel(1, 'brief asset', 'brief assets'), countLabel(0, 'brief asset', 'brief assets'), countLabel(2, 'QA run', 'QA runs')]).toEqual([
      '1 brief asset',
      '0 brief assets',
      '2 QA runs',
    ]);
  });
});
