// One control per row kind, storing exactly the shape the payload holds for
// that kind; a control never writes a partial shape. Read-only versions keep
// every answer legible: text stays selectable, choices are locked, add and
// remove buttons are absent.
import { useEffect, useRef, useState, type FocusEvent, type ReactNode } from 'react';
import { Banknote, Minus, Plus } from 'lucide-react';
import {
  Button,
  Checkbox,
  ColorField,
  DateField,
  IconButton,
  MultiSelect,
  RadioGroup,
  SegmentedControl,
  Select,
  TextArea,
  TextInput,
} from '@/components/ui';
import {
  NOTHING_FURTHER,
  NOTHING_FURTHER_PATTERN,
  asComposite,
  asContact,
  asList,
  asString,
  asTable,
  asToggle,
  fieldDomId,
  partDomId,
  type BriefField,
  type BriefValue,
  type Choice,
  type TableRow,
} from '@/lib/brief';

export interface FieldRendererProps {
  field: BriefField;
  value: BriefValue | undefined;
  readOnly: boolean;
  /** An undefined value removes the row's entry. */
  onChange: (value: BriefValue | undefined) => void;
  /** Saves at once: choosing, and leaving a control. */
  onFlush: () => void;
  /** The on-blur shape check of a typed row; `valid` is the control's own validity. */
  onShapeBlur?: (value: string, valid: boolean) => void;
  /** The §6 row control, provided by the asset layer. */
  renderAsset?: (field: BriefField) => ReactNode;
}

const ISO_DAY = /^\d{4}-\d{2}-\d{2}$/;

/**
 * After an add, moves focus into the row it added (the list's last), so the
 * keyboard carries on where the new entry is rather than on the button.
 */
function useFocusAdded(count: number) {
  const list = useRef<HTMLDivElement>(null);
  const added = useRef(false);
  useEffect(() => {
    if (!added.current) return;
    added.current = false;
    const rows = list.current?.querySelectorAll<HTMLElement>('[data-entry-row]');
    rows?.[rows.length - 1]?.querySelector<HTMLElement>('input, textarea, select')?.focus();
  }, [count]);
  return {
    list,
    markAdded: () => {
      added.current = true;
    },
  };
}

/** A day needs its whole date on screen; the other columns share what is left. */
const columnTrack = (key: string) => (key === 'by_when' ? 'minmax(10rem,1fr)' : 'minmax(0,1fr)');

function splitLabel(label: string): { name: string; description?: string } {
  const at = label.indexOf(' — ');
  return at < 0 ? { name: label } : { name: label.slice(0, at), description: label.slice(at + 3) };
}

function choiceOptions(options: readonly Choice[]) {
  return options.map((option) => ({ value: option.value, label: option.label }));
}

function AmountInput(props: { id: string; value: string; readOnly: boolean; onChange: (v: string) => void; onBlur: (e: FocusEvent<HTMLInputElement>) => void }) {
  return (
    <TextInput
      id={props.id}
      icon={Banknote}
      inputMode="decimal"
      placeholder="₪12,000 — or a range"
      value={props.value}
      readOnly={props.readOnly}
      onChange={(event) => props.onChange(event.target.value)}
      onBlur={props.onBlur}
    />
  );
}

/** A date control, or a text box for an older answer that is not a day, so it stays visible and editable. */
function DayInput(props: { id: string; value: string; readOnly: boolean; onChange: (v: string) => void; onBlur: (e: FocusEvent<HTMLInputElement>) => void }) {
  const legacy = props.value !== '' && !ISO_DAY.test(props.value);
  if (legacy) {
    return (
      <TextInput id={props.id} value={props.value} readOnly={props.readOnly} onChange={(e) => props.onChange(e.target.value)} onBlur={props.onBlur} />
    );
  }
  return <DateField id={props.id} value={props.value} readOnly={props.readOnly} onChange={(e) => props.onChange(e.target.value)} onBlur={props.onBlur} />;
}

function EntryList(props: {
  id: string;
  items: readonly string[];
  readOnly: boolean;
  noun: string;
  render: (item: string, index: number, set: (next: string) => void) => ReactNode;
  onChange: (items: string[]) => void;
}) {
  const items = props.items.length === 0 ? [''] : props.items;
  const { list, markAdded } = useFocusAdded(items.length);
  return (
    <div ref={list} className="flex flex-col gap-2">
      {items.map((item, index) => (
        <div key={index} data-entry-row="" className="flex items-center gap-2">
          <div className="min-w-0 flex-1">
            {props.render(item, index, (next) => props.onChange(items.map((old, i) => (i === index ? next : old))))}
          </div>
          {!props.readOnly && (
            <IconButton
              icon={Minus}
              label={`Remove ${props.noun} ${index + 1}`}
              disabled={items.length <= 1}
              onClick={() => props.onChange(items.filter((_, i) => i !== index))}
            />
          )}
        </div>
      ))}
      {!props.readOnly && (
        <div>
          <Button
            size="sm"
            variant="ghost"
            iconStart={Plus}
            onClick={() => {
              markAdded();
              props.onChange([...items, '']);
            }}
          >
            Add {props.noun}
          </Button>
        </div>
      )}
    </div>
  );
}

const isBlankRow = (row: TableRow) => Object.values(row).every((cell) => cell.trim() === '');

function TableControl({ field, value, readOnly, onChange, onFlush }: FieldRendererProps) {
  if (field.kind.kind !== 'table') return null;
  const { columns } = field.kind;
  const minimum = Math.max(1, field.kind.min ?? 1);
  const stored = asTable(value) ?? [];
  const blank = (): TableRow => Object.fromEntries(columns.map((c) => [c.key, '']));
  const pad = (rows: readonly TableRow[]) => {
    const out = [...rows];
    while (out.length < minimum) out.push(blank());
    return out;
  };
  // The rows being typed live here; only rows with a non-blank cell reach the payload.
  const [rows, setRows] = useState<TableRow[]>(() => pad(stored));
  const lastStored = useRef(JSON.stringify(stored));
  useEffect(() => {
    const text = JSON.stringify(stored);
    if (text !== lastStored.current) {
      lastStored.current = text;
      setRows(pad(stored));
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value]);
  const commit = (next: TableRow[]) => {
    setRows(next);
    const kept = next.filter((row) => !isBlankRow(row));
    lastStored.current = JSON.stringify(kept);
    onChange(kept);
  };
  const wide = columns.length > 4;
  const tracks = `${columns.map((c) => columnTrack(c.key)).join(' ')} auto`;
  const { list, markAdded } = useFocusAdded(rows.length);
  return (
    <div ref={list} className="flex flex-col gap-3" onBlur={onFlush}>
      {!wide && (
        <div className="grid gap-2" style={{ gridTemplateColumns: tracks }}>
          {columns.map((column) => (
            <span key={column.key} className="text-xs text-fg-muted">
              {column.label}
            </span>
          ))}
          <span />
        </div>
      )}
      {rows.map((row, index) => (
        <div
          key={index}
          data-entry-row=""
          className={wide ? 'flex flex-wrap items-end gap-3 rounded-md border border-line p-3' : 'grid items-center gap-2'}
          style={wide ? undefined : { gridTemplateColumns: tracks }}
        >
          {columns.map((column) => {
            const id = partDomId(field.id, `${index}-${column.key}`);
            const set = (text: string) => commit(rows.map((r, i) => (i === index ? { ...r, [column.key]: text } : r)));
            const control =
              column.key === 'by_when' ? (
                <DayInput id={id} value={row[column.key] ?? ''} readOnly={readOnly} onChange={set} onBlur={() => undefined} />
              ) : (
                <TextInput id={id} aria-label={column.label} value={row[column.key] ?? ''} readOnly={readOnly} onChange={(e) => set(e.target.value)} />
              );
            return wide ? (
              <label key={column.key} className="flex min-w-40 flex-1 flex-col gap-1 text-xs text-fg-muted">
                <span>
                  {column.label}
                  {column.required === false ? ' · optional' : ''}
                </span>
                {control}
              </label>
            ) : (
              <div key={column.key}>{control}</div>
            );
          })}
          {!readOnly && (
            <IconButton
              icon={Minus}
              label={`Remove row ${index + 1}`}
              disabled={rows.length <= minimum}
              onClick={() => commit(rows.filter((_, i) => i !== index))}
            />
          )}
        </div>
      ))}
      {!readOnly && (
        <div>
          <Button
            size="sm"
            variant="ghost"
            iconStart={Plus}
            onClick={() => {
              markAdded();
              setRows([...rows, blank()]);
            }}
          >
            Add row
          </Button>
        </div>
      )}
    </div>
  );
}

export function FieldRenderer(props: FieldRendererProps) {
  const { field, value, readOnly, onChange, onFlush, onShapeBlur, renderAsset } = props;
  const id = fieldDomId(field.id);
  const kind = field.kind;
  const text = asString(value) ?? '';
  const blurCheck = (event: FocusEvent<HTMLInputElement>) => {
    onShapeBlur?.(event.target.value, event.target.validity?.valid !== false);
    onFlush();
  };

  switch (kind.kind) {
    case 'text':
    case 'url':
    case 'email':
      return (
        <TextInput
          id={id}
          type={kind.kind === 'text' ? 'text' : kind.kind}
          value={text}
          readOnly={readOnly}
          onChange={(e) => onChange(e.target.value)}
          onBlur={blurCheck}
        />
      );
    case 'date':
      return <DayInput id={id} value={text} readOnly={readOnly} onChange={(v) => onChange(v)} onBlur={blurCheck} />;
    case 'money':
      return <AmountInput id={id} value={text} readOnly={readOnly} onChange={(v) => onChange(v)} onBlur={blurCheck} />;
    case 'paragraph': {
      const answered = NOTHING_FURTHER_PATTERN.test(text.trim());
      return (
        <div className="flex flex-col gap-2">
          <TextArea id={id} autoGrow rows={4} value={text} readOnly={readOnly} onChange={(e) => onChange(e.target.value)} onBlur={onFlush} />
          {field.acceptsNothingFurther && !readOnly && (
            <div className="flex flex-wrap items-center gap-3 text-sm text-fg-muted">
              <Button
                size="sm"
                variant="secondary"
                disabled={answered}
                onClick={() => {
                  onChange(NOTHING_FURTHER);
                  onFlush();
                }}
              >
                Nothing further
              </Button>
              <span>{answered ? 'Answered — there is nothing outstanding.' : 'A complete answer when there is genuinely nothing left. Blank is not.'}</span>
            </div>
          )}
        </div>
      );
    }
    case 'boolean':
      return (
        <Checkbox id={id} checked={value === true} disabled={readOnly} description={field.filledMeans} onChange={(e) => { onChange(e.target.checked); onFlush(); }}>
          Yes
        </Checkbox>
      );
    case 'toggle': {
      const toggle = asToggle(value);
      const choose = (on: boolean) => {
        onChange({ on, detail: toggle?.detail ?? '' });
        onFlush();
      };
      return (
        <div className="flex flex-col gap-3">
          <SegmentedControl
            name={id}
            options={[
              { value: 'no', label: 'No' },
              { value: 'yes', label: 'Yes' },
            ]}
            value={toggle ? (toggle.on ? 'yes' : 'no') : undefined}
            locked={readOnly}
            onValueChange={(v) => choose(v === 'yes')}
          />
          {toggle?.on && (kind.detailLabel !== undefined || kind.detailOptions !== undefined) && (
            <label className="flex flex-col gap-1 text-sm text-fg-muted">
              <span>{kind.detailLabel}</span>
              {kind.detailOptions ? (
                <Select
                  id={partDomId(field.id, 'detail')}
                  placeholder="Choose one"
                  options={choiceOptions(kind.detailOptions)}
                  value={toggle.detail ?? ''}
                  disabled={readOnly}
                  onChange={(e) => {
                    onChange({ on: true, detail: e.target.value });
                    onFlush();
                  }}
                />
              ) : (
                <TextInput
                  id={partDomId(field.id, 'detail')}
                  value={toggle.detail ?? ''}
                  readOnly={readOnly}
                  onChange={(e) => onChange({ on: true, detail: e.target.value })}
                  onBlur={onFlush}
                />
              )}
            </label>
          )}
        </div>
      );
    }
    case 'choice':
      return (
        <RadioGroup
          name={id}
          options={kind.options.map((option) => {
            const split = splitLabel(option.label);
            return { value: option.value, label: split.name, description: split.description };
          })}
          value={text}
          locked={readOnly}
          onValueChange={(v) => {
            onChange(v);
            onFlush();
          }}
        />
      );
    case 'multichoice':
      return (
        <MultiSelect
          name={id}
          options={choiceOptions(kind.options)}
          value={[...(asList(value) ?? [])]}
          disabled={readOnly}
          onValueChange={(v) => {
            onChange(v);
            onFlush();
          }}
        />
      );
    case 'contact': {
      const contact = asContact(value) ?? { name: '', channel: '' };
      const parts = [
        ['name', 'Name'],
        ['role', 'Role'],
        ['channel', 'Phone, email or WhatsApp'],
        ['hours', 'When they are reachable'],
      ] as const;
      return (
        <div className="grid gap-3 sm:grid-cols-2" onBlur={onFlush}>
          {parts.map(([key, label]) => (
            <label key={key} className="flex flex-col gap-1 text-sm text-fg-muted">
              <span>{label}</span>
              <TextInput
                id={partDomId(field.id, key)}
                value={contact[key] ?? ''}
                readOnly={readOnly}
                onChange={(e) => onChange({ ...contact, [key]: e.target.value })}
              />
            </label>
          ))}
        </div>
      );
    }
    case 'composite': {
      const composite = asComposite(value) ?? {};
      const whole = (key: string, next: string) =>
        onChange(Object.fromEntries(kind.parts.map((part) => [part.key, part.key === key ? next : (composite[part.key] ?? '')])));
      return (
        <div className="flex flex-col gap-3" onBlur={onFlush}>
          {kind.parts.map((part) => {
            const partId = partDomId(field.id, part.key);
            const current = composite[part.key] ?? '';
            const control =
              part.kind === 'choice' && part.options ? (
                <Select
                  id={partId}
                  placeholder="Choose one"
                  options={choiceOptions(part.options)}
                  value={current}
                  disabled={readOnly}
                  onChange={(e) => {
                    whole(part.key, e.target.value);
                    onFlush();
                  }}
                />
              ) : part.kind === 'date' ? (
                <DayInput id={partId} value={current} readOnly={readOnly} onChange={(v) => whole(part.key, v)} onBlur={() => undefined} />
              ) : part.kind === 'money' ? (
                <AmountInput id={partId} value={current} readOnly={readOnly} onChange={(v) => whole(part.key, v)} onBlur={() => undefined} />
              ) : (
                <TextInput
                  id={partId}
                  type={part.kind === 'email' || part.kind === 'url' ? part.kind : 'text'}
                  value={current}
                  readOnly={readOnly}
                  onChange={(e) => whole(part.key, e.target.value)}
                />
              );
            return (
              <label key={part.key} className="flex flex-col gap-1 text-sm text-fg-muted">
                <span>
                  {part.label}
                  {part.optional ? ' · optional' : ''}
                </span>
                {control}
              </label>
            );
          })}
        </div>
      );
    }
    case 'color': {
      if (typeof value === 'string' && value !== '') {
        return (
          <div className="flex flex-col gap-1">
            <TextInput id={id} value={value} readOnly={readOnly} onChange={(e) => onChange(e.target.value)} onBlur={onFlush} />
            <p className="text-sm text-fg-muted">
              Written against an earlier version of this form, when this row was free text. Clear the box to use the colour picker.
            </p>
          </div>
        );
      }
      return (
        <div onBlur={onFlush}>
          <EntryList
            id={id}
            items={asList(value) ?? []}
            readOnly={readOnly}
            noun="colour"
            onChange={(items) => onChange(items)}
            render={(item, index, set) => (
              <ColorField
                id={index === 0 ? id : partDomId(field.id, String(index))}
                value={item}
                disabled={readOnly}
                keepInvalid
                onValueChange={set}
              />
            )}
          />
        </div>
      );
    }
    case 'list': {
      const noun = splitLabel(kind.itemLabel).name.toLowerCase();
      return (
        <div onBlur={onFlush}>
          <EntryList
            id={id}
            items={asList(value) ?? []}
            readOnly={readOnly}
            noun={noun}
            onChange={(items) => onChange(items)}
            render={(item, index, set) => (
              <TextInput
                id={index === 0 ? id : partDomId(field.id, String(index))}
                aria-label={`${kind.itemLabel} ${index + 1}`}
                value={item}
                readOnly={readOnly}
                onChange={(e) => set(e.target.value)}
              />
            )}
          />
        </div>
      );
    }
    case 'table':
      return <TableControl {...props} />;
    case 'assetRow':
      return <>{renderAsset?.(field)}</>;
  }
}
