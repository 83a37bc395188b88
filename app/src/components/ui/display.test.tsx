import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, within } from '@testing-library/react';
import { Table, compareSortValues, nextSort, sortRows, type TableColumn } from './Table';
import { AvatarStack, hashId, hueIndex, initialsOf } from './Avatar';
import { Chip } from './Badge';
import { fitWholeWords } from './WholeWords';

describe('sort rules', () => {
  it('nextSort cycles ascending, descending, none; another column starts ascending', () => {
    const a1 = nextSort(null, 'a');
    const a2 = nextSort(a1, 'a');
    const a3 = nextSort(a2, 'a');
    expect([a1, a2, a3]).toEqual([{ key: 'a', direction: 'asc' }, { key: 'a', direction: 'desc' }, null]);
    expect(nextSort(a2, 'b')).toEqual({ key: 'b', direction: 'asc' });
  });

  it.each([
    [2, 10, 'negative'],
    ['2', '10', 'positive'],
    [2, '10', 'positive'],
    ['b', 'a', 'positive'],
  ] as const)('compareSortValues(%j, %j) is %s', (a, b, sign) => {
    const result = compareSortValues(a, b);
    expect(sign === 'negative' ? result < 0 : result > 0).toBe(true);
  });

  const rows = [
    { id: 'r1', fee: 5 },
    { id: 'r2', fee: 3 },
    { id: 'r3', fee: 5 },
    { id: 'r4', fee: 3 },
  ];
  const columns: TableColumn<(typeof rows)[number]>[] = [
    { key: 'id', header: 'Id', cell: (r) => r.id },
    { key: 'fee', header: 'Fee', cell: (r) => r.fee, sortable: true, sortValue: (r) => r.fee, align: 'end' },
  ];

  it('sortRows keeps ties in arrival order in both directions', () => {
    const ids = (list: readonly { id: string }[]) => list.map((r) => r.id);
    expect(ids(sortRows(rows, columns, { key: 'fee', direction: 'asc' }))).toEqual(['r2', 'r4', 'r1', 'r3']);
    expect(ids(sortRows(rows, columns, { key: 'fee', direction: 'desc' }))).toEqual(['r1', 'r3', 'r2', 'r4']);
  });

  it('sortRows hands back the same list when nothing sorts', () => {
    expect(sortRows(rows, columns, null)).toBe(rows);
    expect(sortRows(rows, columns, { key: 'id', direction: 'asc' })).toBe(rows);
    expect(sortRows(rows, columns, { key: 'gone', direction: 'asc' })).toBe(rows);
  });

  const bodyIds = () =>
    within(screen.getAllByRole('rowgroup')[1])
      .getAllByRole('row')
      .map((r) => r.firstElementChild?.textContent);

  it('a table sorts itself on header clicks and says so in aria-sort', () => {
    render(<Table caption="Fees" columns={columns} rows={rows} rowKey={(r) => r.id} />);
    expect(screen.getByRole('table', { name: 'Fees' })).not.toBeNull();
    const [idHead, feeHead] = screen.getAllByRole('columnheader');
    expect(idHead.hasAttribute('aria-sort')).toBe(false);
    expect(feeHead.getAttribute('aria-sort')).toBe('none');
    const button = within(feeHead).getByRole('button', { name: 'Fee' });
    fireEvent.click(button);
    expect(feeHead.getAttribute('aria-sort')).toBe('ascending');
    expect(bodyIds()).toEqual(['r2', 'r4', 'r1', 'r3']);
    fireEvent.click(button);
    expect(feeHead.getAttribute('aria-sort')).toBe('descending');
    expect(bodyIds()).toEqual(['r1', 'r3', 'r2', 'r4']);
    fireEvent.click(button);
    expect(feeHead.getAttribute('aria-sort')).toBe('none');
    expect(bodyIds()).toEqual(['r1', 'r2', 'r3', 'r4']);
  });

  it('a controlled table reports the next sort and never reorders its rows', () => {
    const onSortChange = vi.fn();
    render(
      <Table
        caption="Fees"
        columns={columns}
        rows={rows}
        rowKey={(r) => r.id}
        sort={{ key: 'fee', direction: 'asc' }}
        onSortChange={onSortChange}
      />,
    );
    expect(bodyIds()).toEqual(['r1', 'r2', 'r3', 'r4']);
    fireEvent.click(screen.getByRole('button', { name: 'Fee' }));
    expect(onSortChange).toHaveBeenCalledWith({ key: 'fee', direction: 'desc' });
  });

  it('marks the selected row and shows the empty node instead of an empty table', () => {
    const { rerender } = render(
      <Table caption="Fees" columns={columns} rows={rows} rowKey={(r) => r.id} selectedKey="r3" />,
    );
    const current = screen.getAllByRole('row').filter((r) => r.getAttribute('aria-current') === 'true');
    expect(current.map((r) => r.firstElementChild?.textContent)).toEqual(['r3']);
    rerender(<Table caption="Fees" columns={columns} rows={[]} rowKey={(r) => r.id} empty={<p>No fees yet</p>} />);
    expect(screen.queryByRole('table')).toBeNull();
    expect(screen.getByText('No fees yet')).not.toBeNull();
  });
});

describe('avatar rules', () => {
  it.each([
    ['Ada', 'AD'],
    ['Ada Lovelace', 'AL'],
    ['Ada King Lovelace', 'AL'],
    ['ada.lovelace@studio.example', 'AL'],
    ['--- ...', '?'],
    ['@handle', 'HA'],
    [null, '?'],
    ['élodie', 'ÉL'],
  ])('initialsOf(%j) is %j', (name, expected) => {
    expect(initialsOf(name)).toBe(expected);
  });

  it('hashId is 32-bit FNV-1a', () => {
    expect(hashId('')).toBe(2166136261);
    expect(hueIndex('')).toBe(1);
    // Published FNV-1a test vectors.
    expect(hashId('a')).toBe(0xe40c292c);
    expect(hashId('foobar')).toBe(0xbf9cf968);
  });

  it('a stack of five shows three and +2, and names all five', () => {
    const people = ['Ada', 'Bo', 'Cy', 'Di', null].map((name, i) => ({ id: `p${i}`, name }));
    render(<AvatarStack people={people} label="Owners" />);
    const group = screen.getByRole('group', { name: 'Owners: Ada, Bo, Cy, Di, Unknown person' });
    expect(group.children).toHaveLength(4);
    expect(group.lastElementChild?.textContent).toBe('+2');
  });
});

describe('Chip', () => {
  it('its remove button is named after the chip', () => {
    const onRemove = vi.fn();
    render(<Chip label="Ada" onRemove={onRemove} />);
    fireEvent.click(screen.getByRole('button', { name: 'Remove Ada' }));
    expect(onRemove).toHaveBeenCalledOnce();
  });
});

describe('fitWholeWords', () => {
  // Every character 10 px wide, the ellipsis 10 px.
  const widthTo = (end: number) => end * 10;
  it.each([
    ['the whole text when it fits', 300, { shown: 'Olive Row Bistro website', rest: '' }],
    ['the whole text at its exact width', 240, { shown: 'Olive Row Bistro website', rest: '' }],
    ['the words that fit with room for the ellipsis', 200, { shown: 'Olive Row Bistro', rest: ' website' }],
    ['one word short of the ellipsis room', 169, { shown: 'Olive Row', rest: ' Bistro website' }],
    ['the first word alone', 60, { shown: 'Olive', rest: ' Row Bistro website' }],
    ['nothing when the first word does not fit', 59, { shown: '', rest: 'Olive Row Bistro website' }],
    ['nothing in a box a letter wide', 10, { shown: '', rest: 'Olive Row Bistro website' }],
  ] as const)('%s', (_what, room, fit) => {
    expect(fitWholeWords('Olive Row Bistro website', room, widthTo, 10)).toEqual(fit);
  });

  it('cuts after a word, never inside one, and never at a no-break space', () => {
    expect(fitWholeWords('Double  Oak\u00a0Studio', 170, widthTo, 10)).toEqual({ shown: 'Double', rest: '  Oak\u00a0Studio' });
    expect(fitWholeWords('Supercalifragilistic', 100, widthTo, 10)).toEqual({ shown: '', rest: 'Supercalifragilistic' });
  });
});
