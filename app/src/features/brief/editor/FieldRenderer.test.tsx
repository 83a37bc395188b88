import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ALL_FIELDS, type BriefField, type BriefValue } from '@/lib/brief';
import { FieldRenderer } from './FieldRenderer';

function Controlled({ field }: { field: BriefField }) {
  const [value, setValue] = useState<BriefValue | undefined>(undefined);
  return <FieldRenderer field={field} value={value} readOnly={false} onChange={setValue} onFlush={() => undefined} />;
}

const urlList = ALL_FIELDS.find((f) => f.kind.kind === 'list' && f.kind.itemLabel.startsWith('URL'))!;
const byWhenTable = ALL_FIELDS.find((f) => f.kind.kind === 'table' && f.kind.columns.some((c) => c.key === 'by_when'))!;

describe('adding an entry', () => {
  it.each([
    ['a url to a list', urlList, 'Add url', () => screen.getByLabelText('URL — because REASON 2')],
    ['a row to a table', byWhenTable, 'Add row', () => screen.getAllByLabelText('Language').at(-1)!],
  ] as const)('moves focus into the entry it added: %s', async (_, field, button, added) => {
    render(<Controlled field={field} />);
    await userEvent.click(screen.getByRole('button', { name: button }));
    expect(document.activeElement).toBe(added());
  });
});
