import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { Button, IconButton } from './Button';
import { ColorField, normalizeHex, notAColourSentence } from './ColorField';
import { FieldRow, resolveInvalid } from './field';
import { Kbd, modKeySymbol } from './Kbd';
import { MultiSelect } from './MultiSelect';
import { NumberField } from './NumberField';
import { RadioGroup } from './RadioGroup';
import { SegmentedControl } from './SegmentedControl';
import { TextArea } from './TextArea';
import { TextInput } from './TextInput';
import { Checkbox } from './Checkbox';
import { limitReachedText } from './LengthLimit';
import { Plus } from 'lucide-react';

describe('normalizeHex', () => {
  it.each([
    ['  #ABC ', '#aabbcc'],
    ['ABC123', '#abc123'],
    ['#abcdef', '#abcdef'],
    ['#abcd', undefined],
    ['ggg', undefined],
    ['', undefined],
    ['##abc', undefined],
  ])('%j gives %j', (input, expected) => {
    expect(normalizeHex(input)).toBe(expected);
  });
});

describe('resolveInvalid', () => {
  it.each([
    [undefined, 'grammar', true],
    [undefined, 'spelling', true],
    [undefined, true, true],
    [undefined, 'true', true],
    [false, 'true', false],
    [true, undefined, true],
    [undefined, 'false', undefined],
    [undefined, undefined, undefined],
  ] as const)('flag %j with aria-invalid %j is %j', (flag, aria, expected) => {
    expect(resolveInvalid(flag, aria)).toBe(expected);
  });
});

describe('FieldRow wiring', () => {
  it('gives a control inside it the id, the hint and error as description, and the invalid state', () => {
    render(
      <FieldRow id="client-name" label="Client" hint="As on the contract." error="A client needs a name." required>
        <TextInput />
      </FieldRow>,
    );
    const input = screen.getByRole('textbox', { name: 'Client' });
    expect(input.id).toBe('client-name');
    expect(input.getAttribute('aria-describedby')).toBe('client-name-hint client-name-error');
    expect(input.getAttribute('aria-invalid')).toBe('true');
    expect(input.getAttribute('aria-required')).toBe('true');
    expect(input.className).toContain('border-danger-text');
  });

  it('explicit props beat the row, and own description ids come first', () => {
    render(
      <FieldRow id="slug" label="Slug" hint="Lower case.">
        <TextInput id="own" aria-describedby="extra" />
      </FieldRow>,
    );
    const input = screen.getByRole('textbox');
    expect(input.id).toBe('own');
    expect(input.getAttribute('aria-describedby')).toBe('extra slug-hint');
    expect(input.hasAttribute('aria-invalid')).toBe(false);
  });

  it('keeps the room of its longest error unseen and unread, and wires the error it shows as before', () => {
    const room = 'A plan link is a web address that starts with http:// or https://, names a host and holds no spaces.';
    const row = (error?: string) => (
      <FieldRow id="plan-link" label="Plan link" hint="Where the plan lives." error={error} errorRoom={room}>
        <TextInput />
      </FieldRow>
    );
    const { rerender } = render(row());
    const input = screen.getByRole('textbox', { name: 'Plan link' });
    expect(input.getAttribute('aria-describedby')).toBe('plan-link-hint');
    expect(document.body.textContent).not.toContain('web address');
    expect(document.querySelector('[data-room]')?.getAttribute('aria-hidden')).toBe('true');

    rerender(row(room));
    expect(input.getAttribute('aria-describedby')).toBe('plan-link-hint plan-link-error');
    expect(screen.getAllByText(room)).toHaveLength(1);
    expect(document.getElementById('plan-link-error')?.textContent).toBe(room);
  });

  it('names a composite through its label id', () => {
    render(
      <FieldRow id="owners" label="Owners" kind="group">
        <MultiSelect value={[]} onValueChange={() => {}} options={[{ value: 'a', label: 'Ada' }]} />
      </FieldRow>,
    );
    expect(screen.getByRole('group', { name: 'Owners' }).getAttribute('aria-labelledby')).toBe('owners-label');
  });
});

describe('TextInput trailing slot', () => {
  it('pads the end of the value past the measured slot', () => {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ width: 44 } as DOMRect);
    render(<TextInput aria-label="Rate" trailing={<span>ILS</span>} />);
    expect(screen.getByRole('textbox').style.paddingInlineEnd).toBe('60px');
  });
});

describe('TextArea', () => {
  it('is at least rows × 20 + 18 px high', () => {
    render(<TextArea aria-label="Notes" />);
    expect(screen.getByRole('textbox').style.minHeight).toBe('98px');
  });

  it('grows with its content up to the ceiling, then scrolls', () => {
    vi.spyOn(HTMLTextAreaElement.prototype, 'scrollHeight', 'get').mockReturnValue(200);
    const { rerender } = render(<TextArea aria-label="Notes" autoGrow value="a" onChange={() => {}} />);
    const area = screen.getByRole('textbox');
    expect(area.style.height).toBe('200px');
    expect(area.style.overflowY).toBe('hidden');
    vi.spyOn(HTMLTextAreaElement.prototype, 'scrollHeight', 'get').mockReturnValue(900);
    rerender(<TextArea aria-label="Notes" autoGrow value="a lot more" onChange={() => {}} />);
    expect(area.style.height).toBe('338px');
    expect(area.style.overflowY).toBe('auto');
  });

  it.each([
    [90, 100, '90 / 100', false],
    [91, 100, '91 / 100', true],
    [1234, 2000, '1,234 / 2,000', false],
    [2000, 2000, '2,000 / 2,000', true],
  ])('the counter at %i of %i characters reads %s and warns: %s', (length, max, text, warns) => {
    render(<TextArea aria-label="Summary" showCount maxLength={max} value={'x'.repeat(length)} onChange={() => {}} />);
    const counter = screen.getByText(text);
    expect(counter.className.includes('text-warn-text')).toBe(warns);
  });
});

describe('a capped field', () => {
  function Controlled({ area, initial = '', showCount = false }: { area: boolean; initial?: string; showCount?: boolean }) {
    const [value, setValue] = useState(initial);
    const props = { 'aria-label': 'Title', maxLength: 8, value, onChange: (e: { target: { value: string } }) => setValue(e.target.value) };
    return area ? <TextArea {...props} showCount={showCount} /> : <TextInput {...props} />;
  }
  const fields = [
    ['TextInput', { area: false }],
    ['TextArea', { area: true }],
    ['TextArea with its counter', { area: true, showCount: true }],
    ['uncontrolled TextInput', { uncontrolled: 'input' }],
    ['uncontrolled TextArea', { uncontrolled: 'area' }],
  ] as const;
  const mount = (how: (typeof fields)[number][1]) =>
    'uncontrolled' in how
      ? render(how.uncontrolled === 'input' ? <TextInput aria-label="Title" maxLength={8} /> : <TextArea aria-label="Title" maxLength={8} />)
      : render(<Controlled {...how} />);

  it.each(fields)('%s says so once the limit refuses a keystroke, in the same element, and stops saying it below', async (_name, how) => {
    mount(how);
    const box = screen.getByRole('textbox');
    // Typing up to the limit is typing a whole value: nothing was cut.
    await userEvent.type(box, 'abcdefgh');
    expect(screen.queryByRole('status')).toBeNull();
    await userEvent.type(box, 'ij');
    expect((box as HTMLInputElement).value).toBe('abcdefgh');
    expect(screen.getByRole('textbox')).toBe(box);
    expect(document.activeElement).toBe(box);
    const line = screen.getByRole('status');
    expect(line.textContent).toBe(limitReachedText(8, 8));
    expect(line.textContent).toBe('8 / 8 — the most this field takes.');
    // A counter that was showing gives way to the line, which carries its figure.
    expect(screen.queryByText('8 / 8')).toBeNull();
    expect(box.getAttribute('aria-describedby')?.split(' ')).toContain(line.id);
    await userEvent.type(box, '{Backspace}');
    expect(screen.queryByRole('status')).toBeNull();
    expect(box.getAttribute('aria-describedby')).toBeNull();
  });

  it.each(fields)('%s says so when a paste is cut at the limit, and not when it fits exactly', async (_name, how) => {
    mount(how);
    const box = screen.getByRole('textbox');
    await userEvent.click(box);
    await userEvent.paste('eight ch');
    expect((box as HTMLInputElement).value).toBe('eight ch');
    expect(screen.queryByRole('status')).toBeNull();
    await userEvent.clear(box);
    await userEvent.paste('a pasted sentence far past the limit');
    expect((box as HTMLInputElement).value).toBe('a pasted');
    expect(screen.getByRole('status').textContent).toBe(limitReachedText(8, 8));
  });

  function Opened({ max, initial }: { max: number; initial: string }) {
    const [value, setValue] = useState(initial);
    return (
      <FieldRow id="t" label="Title" hint="Short.">
        <TextInput maxLength={max} value={value} onChange={(e) => setValue(e.target.value)} />
      </FieldRow>
    );
  }

  it.each([
    ['with a code that fills it', 3, 'ILS', '3 / 3 — the most this field takes.'],
    ['full, in grouped figures', 5000, 'n'.repeat(5000), '5,000 / 5,000 — the most this field takes.'],
  ])('a field that opens %s says nothing until a typed character is refused, then says so beside its hint', async (_name, max, value, line) => {
    render(<Opened max={max} initial={value} />);
    const box = screen.getByRole('textbox');
    expect(screen.queryByRole('status')).toBeNull();
    expect(box.getAttribute('aria-describedby')).toBe('t-hint');
    await userEvent.type(box, 'x');
    expect((box as HTMLInputElement).value).toBe(value);
    expect(screen.getByRole('status').textContent).toBe(line);
    expect(box.getAttribute('aria-describedby')).toBe(`t-hint ${screen.getByRole('status').id}`);
  });

  // What each engine announces before the cap applies: Chromium names the
  // refused text and sends no input event; the desktop's web view announces
  // an insertion of nothing and an input event that changes nothing.
  it.each([
    ['the browser’s', 'USD', 'X', true, null],
    ['the desktop web view’s', 'USD', '', true, 'USD'],
    ['the desktop web view’s', 'US', 'D', false, 'USD'],
  ])('%s announcement of a keystroke into "%s" (%j) shows the line: %s', (_engine, initial, data, shown, after) => {
    render(<Opened max={3} initial={initial} />);
    const box = screen.getByRole('textbox') as HTMLInputElement;
    box.setSelectionRange(initial.length, initial.length);
    fireEvent(box, new InputEvent('beforeinput', { inputType: 'insertText', data, bubbles: true, cancelable: true }));
    if (after !== null) fireEvent.input(box, { target: { value: after } });
    expect(box.value).toBe(after ?? initial);
    expect(screen.queryByRole('status')?.textContent ?? null).toBe(shown ? '3 / 3 — the most this field takes.' : null);
  });

  it('a field that opens over its cap says so at once', () => {
    render(<Opened max={3} initial="abcde" />);
    expect(screen.getByRole('status').textContent).toBe('5 / 3 — more than this field takes.');
  });
});

describe('NumberField', () => {
  it('an integer box refuses decimal and exponent keys but accepts a minus, and still calls the caller', () => {
    const onKeyDown = vi.fn();
    render(<NumberField aria-label="Hours" integer onKeyDown={onKeyDown} />);
    const box = screen.getByRole('spinbutton');
    for (const key of ['.', 'e', 'E', ',']) {
      expect(fireEvent.keyDown(box, { key })).toBe(false);
    }
    expect(fireEvent.keyDown(box, { key: '-' })).toBe(true);
    expect(onKeyDown).toHaveBeenCalledTimes(5);
    expect(box.getAttribute('step')).toBe('1');
  });

  it('reports no value for a blank box and zero for a zero', () => {
    const seen: (number | null)[] = [];
    const onChange = vi.fn();
    render(<NumberField aria-label="Hours" integer onChange={onChange} onValueChange={(v) => seen.push(v)} />);
    const box = screen.getByRole('spinbutton');
    fireEvent.change(box, { target: { value: '12' } });
    fireEvent.change(box, { target: { value: '' } });
    fireEvent.change(box, { target: { value: '0' } });
    expect(seen).toEqual([12, null, 0]);
    expect(onChange).toHaveBeenCalledTimes(3);
  });
});

describe('ColorField', () => {
  function Owned({ onReport }: { onReport: (v: string) => void }) {
    const [value, setValue] = useState('');
    return (
      <>
        <ColorField
          value={value}
          onValueChange={(v) => {
            onReport(v);
            setValue(v);
          }}
        />
        <button onClick={() => setValue('#112233')}>Reset</button>
      </>
    );
  }

  it('forwards only normalised colours and holds a bad string with the invalid skin', () => {
    const reports: string[] = [];
    render(<Owned onReport={(v) => reports.push(v)} />);
    const field = screen.getByRole('textbox');
    fireEvent.change(field, { target: { value: 'zz' } });
    expect(field.getAttribute('aria-invalid')).toBe('true');
    fireEvent.change(field, { target: { value: '#ABC' } });
    fireEvent.change(field, { target: { value: ' ' } });
    expect(reports).toEqual(['#aabbcc', '']);
    expect(field.hasAttribute('aria-invalid')).toBe(false);
  });

  it('keeps typing a six-digit colour whose first three digits are already a colour', () => {
    const reports: string[] = [];
    render(<Owned onReport={(v) => reports.push(v)} />);
    const field = screen.getByRole('textbox') as HTMLInputElement;
    for (const text of ['#a', '#ab', '#abc', '#abc1', '#abc12', '#abc123']) {
      fireEvent.change(field, { target: { value: text } });
      expect(field.value).toBe(text);
    }
    expect(reports).toEqual(['#aabbcc', '#abc123']);
  });

  it('says in words, under the field, that a typed string is not a colour yet', () => {
    render(<Owned onReport={() => {}} />);
    const field = screen.getByRole('textbox');
    fireEvent.change(field, { target: { value: 'sand beige' } });
    const sentence = screen.getByText(notAColourSentence('sand beige'));
    expect(field.getAttribute('aria-describedby')?.split(' ')).toContain(sentence.id);
    fireEvent.change(field, { target: { value: '#1B2A41' } });
    expect(screen.queryByText(/is not a colour yet/)).toBeNull();
  });

  it('with keepInvalid hands a worded colour to its owner, and shows it again flagged when remounted', () => {
    function Kept({ onReport }: { onReport: (v: string) => void }) {
      const [value, setValue] = useState('');
      const [shown, setShown] = useState(true);
      return (
        <>
          {shown && (
            <ColorField
              keepInvalid
              value={value}
              onValueChange={(v) => {
                onReport(v);
                setValue(v);
              }}
            />
          )}
          <button onClick={() => setShown((s) => !s)}>Toggle</button>
        </>
      );
    }
    const reports: string[] = [];
    render(<Kept onReport={(v) => reports.push(v)} />);
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'Navy #1B2A41' } });
    expect(reports).toEqual(['Navy #1B2A41']);
    fireEvent.click(screen.getByText('Toggle'));
    fireEvent.click(screen.getByText('Toggle'));
    const field = screen.getByRole('textbox') as HTMLInputElement;
    expect(field.value).toBe('Navy #1B2A41');
    expect(field.getAttribute('aria-invalid')).toBe('true');
    expect(screen.getByText(notAColourSentence('Navy #1B2A41'))).toBeTruthy();
    fireEvent.change(field, { target: { value: '#1B2A41' } });
    expect(reports.at(-1)).toBe('#1b2a41');
  });

  it('an outside change of the value wins over a half-typed string', () => {
    render(<Owned onReport={() => {}} />);
    const field = screen.getByRole('textbox') as HTMLInputElement;
    fireEvent.change(field, { target: { value: '#12' } });
    fireEvent.click(screen.getByText('Reset'));
    expect(field.value).toBe('#112233');
    expect(field.hasAttribute('aria-invalid')).toBe(false);
  });
});

describe('MultiSelect', () => {
  it('keeps the order of checking, not of the options', () => {
    function Owned() {
      const [value, setValue] = useState<string[]>([]);
      return (
        <>
          <MultiSelect
            value={value}
            onValueChange={setValue}
            options={[
              { value: 'a', label: 'Ada' },
              { value: 'b', label: 'Bo' },
            ]}
          />
          <output>{value.join(',')}</output>
        </>
      );
    }
    render(<Owned />);
    fireEvent.click(screen.getByLabelText('Bo'));
    expect(screen.getByRole('status').textContent).toBe('b');
    fireEvent.click(screen.getByLabelText('Ada'));
    expect(screen.getByRole('status').textContent).toBe('b,a');
    fireEvent.click(screen.getByLabelText('Bo'));
    expect(screen.getByRole('status').textContent).toBe('a');
  });
});

describe('Checkbox', () => {
  it('mirrors indeterminate onto the element after every change of the prop', () => {
    const { rerender } = render(<Checkbox indeterminate>All</Checkbox>);
    const box = screen.getByRole('checkbox', { name: 'All' }) as HTMLInputElement;
    expect(box.indeterminate).toBe(true);
    rerender(<Checkbox indeterminate={false}>All</Checkbox>);
    expect(box.indeterminate).toBe(false);
  });
});

describe('locked choice sets', () => {
  it.each([
    ['SegmentedControl', SegmentedControl],
    ['RadioGroup', RadioGroup],
  ] as const)('a locked %s keeps its tab stop and announcement but refuses clicks, arrows and Space', (_name, Control) => {
    const onValueChange = vi.fn();
    render(
      <Control
        locked
        value="week"
        onValueChange={onValueChange}
        options={[
          { value: 'week', label: 'Week' },
          { value: 'month', label: 'Month' },
        ]}
      />,
    );
    const group = screen.getByRole('radiogroup');
    expect(group.getAttribute('aria-disabled')).toBe('true');
    expect(group.getAttribute('aria-readonly')).toBe('true');
    const week = screen.getByRole('radio', { name: 'Week' }) as HTMLInputElement;
    const month = screen.getByRole('radio', { name: 'Month' }) as HTMLInputElement;
    expect(week.disabled).toBe(false);
    fireEvent.click(month);
    expect(month.checked).toBe(false);
    expect(week.checked).toBe(true);
    expect(fireEvent.keyDown(week, { key: 'ArrowRight' })).toBe(false);
    expect(fireEvent.keyDown(week, { key: ' ' })).toBe(false);
    expect(onValueChange).not.toHaveBeenCalled();
  });

  it('an unlocked group reports the chosen value', () => {
    const onValueChange = vi.fn();
    render(
      <RadioGroup
        onValueChange={onValueChange}
        options={[
          { value: 'fixed', label: 'Fixed fee' },
          { value: 'retainer', label: 'Retainer' },
        ]}
      />,
    );
    fireEvent.click(screen.getByRole('radio', { name: 'Retainer' }));
    expect(onValueChange).toHaveBeenCalledWith('retainer');
  });
});

describe('Kbd', () => {
  it.each([
    ['Macintosh; Intel Mac OS X 14_0', ['⌘', '⇧', 'P'], 'Command Shift P', '⌘'],
    ['X11; Linux x86_64', ['Ctrl', 'Shift', 'P'], 'Control Shift P', 'Ctrl'],
  ])('on %s', (ua, glyphs, name, modSymbol) => {
    vi.spyOn(window.navigator, 'userAgent', 'get').mockReturnValue(ua);
    render(<Kbd keys="mod+shift+p" />);
    const kbd = screen.getByLabelText(name);
    expect([...kbd.children].map((c) => c.textContent)).toEqual(glyphs);
    expect(modKeySymbol()).toBe(modSymbol);
  });
});

describe('buttons', () => {
  it('a loading button is disabled and busy but keeps its variant, a disabled one takes the empty outline', () => {
    render(
      <>
        <Button variant="primary" loading>
          Save
        </Button>
        <Button variant="primary" disabled>
          Publish
        </Button>
      </>,
    );
    const loading = screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement;
    expect(loading.disabled).toBe(true);
    expect(loading.getAttribute('aria-busy')).toBe('true');
    expect(loading.className).toContain('bg-fill');
    expect(loading.className).not.toContain('text-fg-faint');
    const disabled = screen.getByRole('button', { name: 'Publish' }) as HTMLButtonElement;
    expect(disabled.disabled).toBe(true);
    expect(disabled.className).toContain('text-fg-faint');
    expect(disabled.className).not.toContain('bg-fill');
  });

  it('never submits a form by accident, and an icon button is named by its label', () => {
    const onSubmit = vi.fn((e: { preventDefault: () => void }) => e.preventDefault());
    render(
      <form onSubmit={onSubmit}>
        <Button>Preview</Button>
        <IconButton label="Add row" icon={Plus} />
      </form>,
    );
    fireEvent.click(screen.getByText('Preview'));
    const icon = screen.getByRole('button', { name: 'Add row' });
    expect(icon.getAttribute('title')).toBe('Add row');
    fireEvent.click(icon);
    expect(onSubmit).not.toHaveBeenCalled();
  });
});
