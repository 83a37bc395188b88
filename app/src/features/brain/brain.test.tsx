import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { dataProviders } from '@/test/dataProviders';
import type { DocCategoryRow, DocRow } from '@/lib/supabase';
import { BrainEditor } from './BrainEditor';
import { FieldRow } from '@/components/ui/field';
import { Select } from '@/components/ui/Select';
import { TextInput } from '@/components/ui/TextInput';
import { NewCategoryDialog, NewDocDialog } from './dialogs';

const category: DocCategoryRow = { slug: 'ops', label: 'Operations', description: null, icon: null, sort_order: 0, created_at: '', updated_at: '' };
const doc = (id: string, content: string): DocRow => ({
  id,
  title: `Doc ${id}`,
  slug: `doc-${id}`,
  category: 'ops',
  content,
  icon: null,
  sort_order: 0,
  is_archived: false,
  created_by: null,
  created_at: '',
  updated_at: '',
});

afterEach(() => vi.useRealTimers());

function editor(d: DocRow, onSave = vi.fn(async () => '2026-01-01T10:00:00.000Z'), canEdit = true) {
  const props = { categories: [category], onSave, onArchiveToggle: () => undefined, archiveBusy: false, canEdit };
  const view = render(<BrainEditor key={d.id} doc={d} {...props} />);
  return { ...view, onSave, show: (next: DocRow) => view.rerender(<BrainEditor key={next.id} doc={next} {...props} />) };
}

describe('BrainEditor autosave', () => {
  it('saves 800 ms after the last keystroke, to its own document', async () => {
    vi.useFakeTimers();
    const { onSave } = editor(doc('a', ''));
    fireEvent.change(screen.getByLabelText('Document content'), { target: { value: 'one' } });
    await act(() => vi.advanceTimersByTimeAsync(799));
    expect(onSave).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(onSave).toHaveBeenCalledWith('a', { content: 'one' });
  });

  it('hands typing pending at a switch to the first document, never the second', async () => {
    vi.useFakeTimers();
    const { onSave, show } = editor(doc('a', ''));
    fireEvent.change(screen.getByLabelText('Document content'), { target: { value: 'typed into a' } });
    await act(() => vi.advanceTimersByTimeAsync(300));
    show(doc('b', 'b text'));
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(onSave.mock.calls).toEqual([['a', { content: 'typed into a' }]]);
    expect((screen.getByLabelText('Document content') as HTMLTextAreaElement).value).toBe('b text');
  });

  it('gives a reader the rendered document and no field to type in', () => {
    const { onSave } = editor(doc('a', '# Hello\n\n<b>raw</b>'), undefined, false);
    expect(screen.queryByLabelText('Document content')).toBeNull();
    expect(screen.getByRole('heading', { name: 'Hello' })).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Archive' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByLabelText('Title') as HTMLInputElement).disabled).toBe(true);
    expect(onSave).not.toHaveBeenCalled();
  });
});

describe('the knowledge base dialogs', () => {
  it.each([
    ['New category', 'Label', (onClose: () => void) => <NewCategoryDialog open onClose={onClose} />],
    ['New document', 'Title', (onClose: () => void) => <NewDocDialog open categories={[category]} defaultCategory={null} onClose={onClose} />],
  ] as const)('%s opens in its first field and has a way out', async (name, first, dialog) => {
    const onClose = vi.fn();
    render(dialog(onClose), { wrapper: dataProviders() });
    const box = screen.getByRole('dialog', { name });
    expect(document.activeElement).toBe(within(box).getByLabelText(first));
    await userEvent.click(within(box).getByRole('button', { name: 'Cancel' }));
    expect(onClose).toHaveBeenCalled();
  });
});

describe('the knowledge base forms', () => {
  /** The label and control classes of a design-system row holding `control`, as every other form draws them. */
  function reference(control: 'input' | 'select') {
    const { unmount } = render(
      <FieldRow id="reference" label="Reference">
        {control === 'select' ? <Select options={[{ value: 'x', label: 'X' }]} /> : <TextInput />}
      </FieldRow>,
    );
    const field = document.getElementById('reference')!;
    const drawn = { label: document.getElementById('reference-label')!.className, control: field.className, chevron: field.parentElement!.querySelector('svg') !== null };
    unmount();
    return drawn;
  }

  it.each<[string, () => void, string, 'input' | 'select']>([
    ['the editor’s Title', () => editor(doc('a', '')), 'Title', 'input'],
    ['the editor’s Category', () => editor(doc('a', '')), 'Category', 'select'],
    ['a new document’s Title', () => render(<NewDocDialog open categories={[category]} defaultCategory={null} onClose={() => {}} />, { wrapper: dataProviders() }), 'Title', 'input'],
    ['a new document’s Category', () => render(<NewDocDialog open categories={[category]} defaultCategory={null} onClose={() => {}} />, { wrapper: dataProviders() }), 'Category', 'select'],
    ['a new category’s Label', () => render(<NewCategoryDialog open onClose={() => {}} />, { wrapper: dataProviders() }), 'Label', 'input'],
  ])('%s is drawn like every other form’s', (_, mount, label, control) => {
    const want = reference(control);
    mount();
    const field = screen.getByLabelText(label);
    const labelElement = document.querySelector(`label[for="${field.id}"]`)!;
    expect({ label: labelElement.className, control: field.className, chevron: field.parentElement!.querySelector('svg') !== null }).toEqual(want);
  });
});
