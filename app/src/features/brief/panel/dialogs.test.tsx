import { QueryClient } from '@tanstack/react-query';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DEMO_IDS as ID, createDemoClient, demoState, resetDemoStore } from '@/lib/demo';
import { mountApp } from '@/test/mountApp';
import { AmendDialog, type AmendDialogProps } from './AmendDialog';
import { SignDialog, type SignDialogProps } from './SignDialog';
import { WIDE_QUERY } from './BriefPanel';
import { EXPORT_FAILED_TEXT, EXPORT_PROJECT_FAILED_TEXT, EXPORT_READING_PROJECT_REASON, EXPORT_READING_REASON } from './LintPanel';

const signProps = (patch: Partial<SignDialogProps> = {}): SignDialogProps => ({
  open: true,
  version: '1.0',
  clientName: 'Kettle & Crumb',
  projectName: 'Website',
  date: '2026-09-01',
  defaultName: 'Casey Manager',
  unsaved: false,
  busy: false,
  failure: null,
  onCancel: () => {},
  onConfirm: () => {},
  ...patch,
});

const field = (dialog: HTMLElement, label: RegExp) => within(dialog).getByLabelText(label) as HTMLInputElement;

describe('SignDialog', () => {
  it('shows today as the house date, not the stored text', () => {
    render(<SignDialog {...signProps({ date: '2026-09-01' })} />);
    expect(document.getElementById('sign-date')?.textContent).toBe('1 Sep 2026');
  });

  it('prefills the name, asks for initials every time it opens, and sends both trimmed', () => {
    const onConfirm = vi.fn();
    const { rerender } = render(<SignDialog {...signProps({ onConfirm })} />);
    const dialog = screen.getByRole('dialog', { name: 'Sign the brief — v1.0' });
    const sign = within(dialog).getByRole('button', { name: 'Sign v1.0' });
    expect(field(dialog, /^Client Manager/).value).toBe('Casey Manager');
    expect(sign).toHaveProperty('disabled', true);

    fireEvent.change(field(dialog, /^Initials/), { target: { value: ' cm ' } });
    fireEvent.change(field(dialog, /^Client Manager/), { target: { value: '  Casey M.  ' } });
    expect(sign).toHaveProperty('disabled', false);
    fireEvent.click(sign);
    expect(onConfirm).toHaveBeenCalledWith({ cmName: 'Casey M.', initials: 'CM' });

    rerender(<SignDialog {...signProps({ onConfirm, open: false })} />);
    rerender(<SignDialog {...signProps({ onConfirm })} />);
    expect(field(dialog, /^Initials/).value).toBe('');
    expect(field(dialog, /^Client Manager/).value).toBe('Casey Manager');
  });

  it('is not dismissed by Escape, and shows a refusal with its code', () => {
    const onCancel = vi.fn();
    render(<SignDialog {...signProps({ onCancel, failure: { code: 'SIGN_LINT_FAILED', message: 'The brief FAILs the lint.', hint: 'Fix §1 first.' } })} />);
    const dialog = screen.getByRole('dialog', { name: 'Sign the brief — v1.0' });
    fireEvent(dialog, new Event('cancel', { cancelable: true }));
    expect(onCancel).not.toHaveBeenCalled();
    expect(dialog.hasAttribute('open')).toBe(true);
    expect(within(dialog).getByRole('alert').textContent).toBe('SIGN_LINT_FAILEDThe brief FAILs the lint.Fix §1 first.');
  });
});

const amendProps = (patch: Partial<AmendDialogProps> = {}): AmendDialogProps => ({
  open: true,
  fromVersion: '1.0',
  clientName: 'Kettle & Crumb',
  busy: false,
  failure: null,
  onCancel: () => {},
  onConfirm: () => {},
  ...patch,
});

function fillChange(dialog: HTMLElement, row: number, fieldId: string, to: string) {
  fireEvent.change(within(dialog).getAllByLabelText(/^Field/)[row], { target: { value: fieldId } });
  fireEvent.change(within(dialog).getAllByLabelText(/^Is now/)[row], { target: { value: to } });
}

describe('AmendDialog', () => {
  it('follows the proposed bump until one is picked, then keeps the pick', () => {
    const onConfirm = vi.fn();
    render(<AmendDialog {...amendProps({ onConfirm })} />);
    const dialog = screen.getByRole('dialog', { name: 'Amend v1.0' });
    const create = () => within(dialog).getByRole('button', { name: /^Create v/ });

    fillChange(dialog, 0, 'client.what_the_business_does', 'A bakery and roastery.');
    expect(create().textContent).toBe('Create v1.1');
    fillChange(dialog, 0, 'commercial.deadline_date', '2027-01-15');
    expect(create().textContent).toBe('Create v2.0');
    expect(within(dialog).getByText(/^Major proposed: commercial.deadline_date is a shape field/)).toBeTruthy();

    fireEvent.click(within(dialog).getByRole('radio', { name: 'Minor' }));
    expect(create().textContent).toBe('Create v1.1');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Add a change' }));
    fillChange(dialog, 1, 'commercial.deadline_type', 'fixed');
    expect(create().textContent).toBe('Create v1.1');

    expect(create()).toHaveProperty('disabled', true);
    fireEvent.change(field(dialog, /^Why/), { target: { value: ' The client moved the launch. ' } });
    fireEvent.change(field(dialog, /^Impact/), { target: { value: 'none' } });
    fireEvent.change(field(dialog, /^Your initials/), { target: { value: 'cm' } });
    fireEvent.click(create());
    expect(onConfirm).toHaveBeenCalledWith(
      expect.objectContaining({ kind: 'minor', reason: 'The client moved the launch.', impact: 'none', initials: 'CM' }),
    );
    expect(onConfirm.mock.calls[0][0].changes).toHaveLength(2);
  });

  it('starts blank, following the proposal again, each time it reopens', () => {
    const { rerender } = render(<AmendDialog {...amendProps()} />);
    const dialog = screen.getByRole('dialog', { name: 'Amend v1.0' });
    fillChange(dialog, 0, 'commercial.deadline_date', '2027-01-15');
    fireEvent.click(within(dialog).getByRole('radio', { name: 'Minor' }));
    rerender(<AmendDialog {...amendProps({ open: false })} />);
    rerender(<AmendDialog {...amendProps()} />);
    expect((within(dialog).getAllByLabelText(/^Is now/)[0] as HTMLInputElement).value).toBe('');
    fillChange(dialog, 0, 'commercial.deadline_date', '2027-01-15');
    expect(within(dialog).getByRole('button', { name: /^Create v/ }).textContent).toBe('Create v2.0');
  });
});

// A window whose width can be changed under the panel, as a resize would.
function fakeWidth(initiallyWide: boolean) {
  let wide = initiallyWide;
  const listeners = new Set<() => void>();
  const original = window.matchMedia;
  window.matchMedia = ((query: string) => ({
    get matches() {
      return query === WIDE_QUERY ? wide : false;
    },
    media: query,
    addEventListener: (_: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: () => void) => listeners.delete(listener),
  })) as unknown as typeof window.matchMedia;
  return {
    set(next: boolean) {
      wide = next;
      act(() => listeners.forEach((listener) => listener()));
    },
    restore: () => {
      window.matchMedia = original;
    },
  };
}

describe('the brief panel across 80rem', () => {
  let width: ReturnType<typeof fakeWidth> | null = null;
  beforeEach(() => resetDemoStore());
  afterEach(() => width?.restore());

  it('mounts the dialogs once, in whichever instance is showing, and moves them when the width crosses', async () => {
    width = fakeWidth(true);
    mountApp(`/briefs/${ID.briefPlanning}`, createDemoClient(), new QueryClient());
    await screen.findAllByRole('button', { name: 'Amend' });
    const amendDialogs = () =>
      Array.from(document.querySelectorAll('dialog')).filter((d) => d.querySelector('h2, h3')?.textContent === 'Amend v1.0');
    const inColumn = () => amendDialogs()[0].closest('aside') !== null;

    expect(amendDialogs()).toHaveLength(1);
    expect(inColumn()).toBe(true);
    width.set(false);
    await waitFor(() => expect(amendDialogs()).toHaveLength(1));
    expect(inColumn()).toBe(false);

    // The visible band's button opens the band's dialog.
    const buttons = screen.getAllByRole('button', { name: 'Amend' });
    fireEvent.click(buttons.find((button) => button.closest('aside') === null)!);
    expect(amendDialogs()[0].hasAttribute('open')).toBe(true);
  });
});

describe('the brief panel’s Export pack while the asset rows are read', () => {
  beforeEach(() => resetDemoStore());

  it('waits with its reason while they load, says so with a retry when the read fails, then opens the pack', async () => {
    const client = createDemoClient();
    const read = client.db.listBriefAssets.bind(client.db);
    let answer: { reject: (error: Error) => void } | null = null;
    let failing = true;
    client.db.listBriefAssets = (briefId) =>
      failing ? new Promise((_resolve, reject) => (answer = { reject })) : read(briefId);
    mountApp(`/briefs/${ID.briefPlanning}`, client, new QueryClient({ defaultOptions: { queries: { retry: false } } }));

    const waiting = (await screen.findAllByRole('button', { name: 'Export pack' })) as HTMLButtonElement[];
    for (const button of waiting) {
      expect(button.disabled).toBe(true);
      expect(button.parentElement?.getAttribute('title')).toBe(EXPORT_READING_REASON);
    }

    await waitFor(() => expect(answer).not.toBeNull());
    act(() => answer!.reject(new Error('network down')));
    expect((await screen.findAllByText(EXPORT_FAILED_TEXT)).length).toBeGreaterThan(0);
    expect(screen.queryByRole('button', { name: 'Export pack' })).toBeNull();

    failing = false;
    fireEvent.click(screen.getAllByRole('button', { name: 'Retry' })[0]!);
    await waitFor(() => expect(screen.getAllByRole('button', { name: 'Export pack' }).every((b) => !(b as HTMLButtonElement).disabled)).toBe(true));
    const visible = screen.getAllByRole('button', { name: 'Export pack' });
    for (const button of visible) fireEvent.click(button);
    await waitFor(() => expect(document.querySelector('dialog[open]')?.textContent).toContain('In the pack'));
  });
});

describe('the brief panel’s Export pack while the project row is read', () => {
  beforeEach(() => resetDemoStore());

  it('waits for the project with its reason, says a failed read with a retry, then builds the pack under the project’s name', async () => {
    const client = createDemoClient();
    const read = client.db.getProject.bind(client.db);
    let answer: { reject: (error: Error) => void } | null = null;
    let failing = true;
    client.db.getProject = (projectId) => (failing ? new Promise((_resolve, reject) => (answer = { reject })) : read(projectId));
    mountApp(`/briefs/${ID.briefPlanning}`, client, new QueryClient({ defaultOptions: { queries: { retry: false } } }));

    await waitFor(() => {
      const waiting = screen.getAllByRole('button', { name: 'Export pack' }) as HTMLButtonElement[];
      expect(waiting.map((b) => [b.disabled, b.parentElement?.getAttribute('title')])).toEqual(waiting.map(() => [true, EXPORT_READING_PROJECT_REASON]));
    });

    await waitFor(() => expect(answer).not.toBeNull());
    act(() => answer!.reject(new Error('network down')));
    expect((await screen.findAllByText(EXPORT_PROJECT_FAILED_TEXT)).length).toBeGreaterThan(0);
    expect(screen.queryByRole('button', { name: 'Export pack' })).toBeNull();

    failing = false;
    fireEvent.click(screen.getAllByRole('button', { name: 'Retry' })[0]!);
    await waitFor(() => expect(screen.getAllByRole('button', { name: 'Export pack' }).every((b) => !(b as HTMLButtonElement).disabled)).toBe(true));
    for (const button of screen.getAllByRole('button', { name: 'Export pack' })) fireEvent.click(button);
    const name = demoState().projects.find((p) => p.id === ID.projectPlanning)!.name;
    await waitFor(() => expect(screen.getByTestId('export-preview').textContent).toContain(`Project: ${name}`));
    expect(screen.getByTestId('export-preview').textContent).not.toContain('Untitled project');
  });
});
