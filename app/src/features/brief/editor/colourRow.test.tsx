import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { notAColourSentence } from '@/components/ui/ColorField';
import { getField, type BriefValue } from '@/lib/brief';
import { FieldRenderer } from './FieldRenderer';

// The editor mounts one section at a time: leaving §4 unmounts its fields, and
// what they hold is whatever the brief's data kept.
function PaletteSection() {
  const [value, setValue] = useState<BriefValue | undefined>(undefined);
  const [shown, setShown] = useState(true);
  return (
    <>
      {shown && <FieldRenderer field={getField('design.palette')} value={value} readOnly={false} onChange={setValue} onFlush={() => {}} />}
      <button onClick={() => setShown((s) => !s)}>Change section</button>
      <output data-testid="stored">{JSON.stringify(value ?? null)}</output>
    </>
  );
}

describe('the brand colours row', () => {
  it.each(['Navy #1B2A41', 'sand beige'])('keeps “%s” as typed, with its inline error, across a change of section', (typed) => {
    render(<PaletteSection />);
    fireEvent.change(screen.getByRole('textbox'), { target: { value: typed } });
    expect(screen.getByTestId('stored').textContent).toBe(JSON.stringify([typed]));
    fireEvent.click(screen.getByText('Change section'));
    fireEvent.click(screen.getByText('Change section'));
    expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe(typed);
    expect(screen.getByText(notAColourSentence(typed))).toBeTruthy();
  });
});
