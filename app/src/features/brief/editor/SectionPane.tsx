// One section of the brief form, drawn from the specification: each row by
// its kind, shown or hidden by its trigger, and the section's flag switches.
import type { ReactNode } from 'react';
import { Info } from 'lucide-react';
import { Badge, Button, Divider, FieldRow, Kbd, Switch, Tooltip } from '@/components/ui';
import { fieldDomId, getSection, type BriefData, type BriefField, type BriefFlagName, type BriefValue, type SectionId } from '@/lib/brief';
import { FieldRenderer } from './FieldRenderer';
import { Reveal } from './Reveal';
import { flagOn, flagPromptsForSection, hintPlacementFor, neighbourSection, sectionFields, sectionProgress } from './model';
import { ROW_HELP_KEY, useRowHelp } from './rowHelp';

export { ROW_HELP_KEY } from './rowHelp';

export interface SectionPaneProps {
  section: SectionId;
  data: BriefData;
  readOnly: boolean;
  animate: boolean;
  /** Shape sentences by field id, raised on blur. */
  problems: Readonly<Record<string, string>>;
  onAnswer: (fieldId: string, value: BriefValue | undefined) => void;
  onFlag: (flag: BriefFlagName, on: boolean) => void;
  onFlush: () => void;
  onShapeBlur: (field: BriefField, value: string, valid: boolean) => void;
  onGoto: (section: SectionId) => void;
  renderAsset: (field: BriefField) => ReactNode;
}

const GROUP_KINDS = new Set(['toggle', 'choice', 'multichoice', 'contact', 'composite', 'list', 'color', 'table', 'assetRow']);

export function SectionPane(props: SectionPaneProps) {
  const { section, data, readOnly, animate, problems } = props;
  const head = getSection(section);
  const progress = sectionProgress(section, data);
  const prompts = flagPromptsForSection(section);
  const previous = neighbourSection(section, -1);
  const next = neighbourSection(section, 1);
  const { onRowKeyDown, onHelpBlur } = useRowHelp();

  return (
    <section aria-labelledby="brief-section-heading" className="flex flex-col gap-6">
      <header className="flex flex-col gap-1">
        <div className="flex items-baseline justify-between gap-4">
          <h3 id="brief-section-heading" className="text-xl font-medium text-fg">
            §{head.number} · {head.title}
          </h3>
          <span className="font-mono text-sm text-fg-muted">
            {progress.filled}/{progress.total}
          </span>
        </div>
        <p className="text-fg-muted">{head.blurb}</p>
      </header>

      {prompts.length > 0 && (
        <div className="flex flex-col gap-3 rounded-md border border-line bg-sunken p-4">
          <p className="font-medium text-fg">What else is in play</p>
          <p className="text-sm text-fg-muted">
            These are facts about the engagement rather than answers to a row. Switching one on adds the rows it needs, and nothing else.
          </p>
          {prompts.map((prompt) => (
            <Switch
              key={prompt.flag}
              checked={flagOn(data, prompt.flag)}
              disabled={readOnly}
              description={prompt.hint}
              onChange={(event) => props.onFlag(prompt.flag, event.target.checked)}
            >
              {prompt.label}
            </Switch>
          ))}
        </div>
      )}

      {section === 6 && (
        <div className="rounded-md border border-line px-4 py-3 text-sm">
          <p className="font-medium text-fg">Asset manifest</p>
          <p className="text-fg-muted">
            {readOnly
              ? 'These are the statuses this version carries, and the files stored behind them. A signed brief’s asset folder is frozen — amending it creates a new draft, and that draft’s folder takes files again.'
              : 'Every row carries exactly one status. Choosing “Attached” opens a dropzone, and the row is declared attached once the first file is actually stored — so the manifest the developer receives is the folder, not a promise about it.'}
          </p>
        </div>
      )}

      {sectionFields(section, data).map((state) => {
        const { field } = state;
        const badges = (
          <span className="relative flex items-center gap-1.5">
            {field.req === 'O' && <Badge>Optional</Badge>}
            {state.litBecause !== null && <Badge tone="warn">Conditional</Badge>}
            {/*
              Out of the Tab order, so Tab goes from answer to answer and a
              letter typed after it lands in the next answer, never on a
              button where it would be taken for a shortcut. ROW_HELP_KEY in
              the row reaches it; Tab, Escape or the key again go back to the
              answer. Placed on the viewport, so the findings column cannot
              cover it.
            */}
            <Tooltip
              floating
              content={
                <span className="flex flex-col gap-1">
                  <span>{field.why}</span>
                  <span>Filled means: {field.filledMeans}</span>
                </span>
              }
            >
              <button
                type="button"
                tabIndex={-1}
                data-row-help=""
                aria-label={`Why “${field.label}” is asked`}
                aria-keyshortcuts={ROW_HELP_KEY}
                onBlur={onHelpBlur}
                className="text-fg-faint hover:text-fg"
              >
                <Info size={13} aria-hidden="true" />
              </button>
            </Tooltip>
            {/*
              The key, shown while the row holds the focus: where it works.
              Out of the flow, so a label is never wrapped earlier for it nor
              the row moved as focus comes and goes; unboxed, so it stays
              within the gutter when the label fills its line.
            */}
            <kbd
              aria-hidden="true"
              className="pointer-events-none invisible absolute start-full top-1/2 ms-1 -translate-y-1/2 font-mono text-xs text-fg-faint group-focus-within/row:visible"
            >
              {ROW_HELP_KEY}
            </kbd>
          </span>
        );
        return (
          <Reveal key={field.id} show={state.visible} animate={animate}>
            <div className="group/row flex flex-col gap-1" data-field={field.id} onKeyDown={onRowKeyDown}>
              {state.litBecause !== null && <p className="text-xs text-warn-text">↳ {state.litBecause}</p>}
              <FieldRow
                id={fieldDomId(field.id)}
                label={field.label}
                required={state.required}
                hint={field.hint ?? field.filledMeans}
                hintPlacement={hintPlacementFor(field.kind.kind)}
                kind={GROUP_KINDS.has(field.kind.kind) ? 'group' : 'control'}
                badge={badges}
                error={problems[field.id]}
              >
                <FieldRenderer
                  field={field}
                  value={data.values[field.id]}
                  readOnly={readOnly}
                  onChange={(value) => props.onAnswer(field.id, value)}
                  onFlush={props.onFlush}
                  onShapeBlur={(value, valid) => props.onShapeBlur(field, value, valid)}
                  renderAsset={props.renderAsset}
                />
              </FieldRow>
            </div>
          </Reveal>
        );
      })}

      <Divider />
      {/*
        Wrapping: where the answers column cannot hold both buttons and the
        key hints on one line (beside the findings column), the next section
        takes a line of its own at the end rather than running out of it.
      */}
      <footer className="flex flex-wrap items-center justify-between gap-x-4 gap-y-2">
        {previous !== null ? (
          <Button variant="secondary" onClick={() => props.onGoto(previous)}>
            §{previous} {getSection(previous).title}
          </Button>
        ) : (
          <Button variant="secondary" disabled>
            Start
          </Button>
        )}
        <span className="hidden items-center gap-1 text-xs text-fg-faint sm:flex">
          <Kbd keys="alt+left" />
          <Kbd keys="alt+right" />
        </span>
        {next !== null ? (
          <Button variant="secondary" className="ms-auto" onClick={() => props.onGoto(next)}>
            §{next} {getSection(next).title}
          </Button>
        ) : (
          <Button variant="secondary" className="ms-auto" disabled>
            End
          </Button>
        )}
      </footer>
    </section>
  );
}
