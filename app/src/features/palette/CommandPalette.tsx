import { useNavigate } from '@tanstack/react-router';
import { CornerDownLeft, Search } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { Dialog } from '@/components/ui/Dialog';
import { focusOnArrival } from '@/components/ui/nativeDialog';
import { Kbd } from '@/components/ui/Kbd';
import { TextInput } from '@/components/ui/TextInput';
import { MONO_LABEL } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { COMMAND_ICONS } from './icons';
import { paletteKey, reconcile, reduceKey, reduceQuery } from './keys';
import { INITIAL_STATE, type Command } from './model';
import { flattenBuckets, groupCommands, rankCommands, type CommandBucket } from './ranking';
import { readRecents, rememberCommand } from './recents';
import { buildCommands } from './registry';
import { usePaletteScope } from './usePaletteScope';

const BASE_ID = 'command-palette';
const LIST_ID = `${BASE_ID}-list`;
const optionId = (index: number) => `${BASE_ID}-option-${index}`;

export interface CommandPaletteProps {
  open: boolean;
  onClose: () => void;
}

function liveText(query: string, count: number): string {
  if (count === 0) return `No commands match ${query}`;
  return `${count} ${count === 1 ? 'command' : 'commands'}`;
}

function NoMatch({ query }: { query: string }) {
  return (
    <p className="py-6 text-center text-fg-muted">
      Nothing matches “{query.trim()}”. The palette searches screens, projects, clients, briefs, contracts, costs, team
      members, the Knowledge base and the Plim Library — by name, not by the words inside a document.
    </p>
  );
}

interface CommandListProps {
  buckets: readonly CommandBucket[];
  active: number;
  onHover: (index: number) => void;
  onRun: (command: Command) => void;
}

function CommandList({ buckets, active, onHover, onRun }: CommandListProps) {
  let index = 0;
  return (
    <div role="listbox" id={LIST_ID} aria-label="Commands" className="flex flex-col gap-3">
      {buckets.map((bucket) => (
        <div key={bucket.group} role="group" aria-label={bucket.group} className="flex flex-col gap-0.5">
          <div aria-hidden="true" className={cn(MONO_LABEL, 'px-2 pb-1 text-fg-faint')}>
            {bucket.group}
          </div>
          {bucket.commands.map((command) => {
            const i = index++;
            const selected = i === active;
            const Glyph = COMMAND_ICONS[command.icon];
            return (
              <div
                key={command.id}
                id={optionId(i)}
                role="option"
                aria-selected={selected}
                data-index={i}
                // The field keeps focus: a press on a row must not move it.
                onMouseDown={(event) => event.preventDefault()}
                onMouseMove={() => {
                  if (!selected) onHover(i);
                }}
                onClick={() => onRun(command)}
                className={cn(
                  'flex h-10 cursor-default items-center gap-3 rounded-md px-2',
                  selected ? 'bg-bg-selected text-fg' : 'text-fg-muted',
                )}
              >
                <Glyph size={15} strokeWidth={1.75} aria-hidden="true" className="shrink-0" />
                <div className="flex min-w-0 flex-1 flex-col leading-tight">
                  <span className="truncate text-fg">{command.title}</span>
                  {command.subtitle ? <span className="truncate text-xs text-fg-faint">{command.subtitle}</span> : null}
                </div>
                {selected ? <CornerDownLeft size={14} aria-hidden="true" className="shrink-0 text-fg-muted" /> : null}
              </div>
            );
          })}
        </div>
      ))}
    </div>
  );
}

function Hint({ keys, label }: { keys: string | string[]; label: string }) {
  return (
    <span className="flex items-center gap-1.5">
      <Kbd keys={keys} />
      <span>{label}</span>
    </span>
  );
}

/** The keyboard-first dialog that finds a place and goes there; its only act is a navigation. */
export function CommandPalette({ open, onClose }: CommandPaletteProps) {
  const [state, setState] = useState(INITIAL_STATE);
  const navigate = useNavigate();
  const scope = usePaletteScope(open);
  const listRef = useRef<HTMLDivElement>(null);

  // Every opening starts afresh.
  useEffect(() => {
    if (!open) setState(INITIAL_STATE);
  }, [open]);

  const recents = useMemo(() => (open ? readRecents() : []), [open]);
  const commands = useMemo(() => buildCommands(scope, state.query), [scope, state.query]);
  const buckets = useMemo(
    () => groupCommands(rankCommands(commands, state.query, { recents })),
    [commands, state.query, recents],
  );
  const rows = useMemo(() => flattenBuckets(buckets), [buckets]);
  const count = rows.length;

  // No loading state of its own: rows appear as reads answer, the cursor follows.
  useEffect(() => {
    setState((s) => reconcile(s, count));
  }, [count]);

  const active = state.index >= 0 && state.index < count ? state.index : -1;

  useEffect(() => {
    if (active < 0) return;
    const row = listRef.current?.querySelector<HTMLElement>(`#${optionId(active)}`);
    if (row && typeof row.scrollIntoView === 'function') row.scrollIntoView({ block: 'nearest', behavior: 'auto' });
  }, [active]);

  const run = (command: Command) => {
    rememberCommand(command.id);
    // A navigation lands in the screen's region, not back on whatever opened
    // the palette (a rail row clicked before it); a screen that focuses a
    // control of its own on arrival still wins.
    const main = document.getElementById('main');
    if (main) focusOnArrival(main);
    onClose();
    void navigate({ to: command.target.to, params: command.target.params ?? {}, search: command.target.search ?? {} } as never);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const key = paletteKey(event);
    if (key === null) return;
    const outcome = reduceKey(state, key, count);
    if (!outcome.handled) return;
    event.preventDefault();
    setState(outcome.state);
    if (outcome.effect === 'close') onClose();
    else if (outcome.effect === 'run') {
      const command = rows[outcome.state.index];
      if (command) run(command);
    }
  };

  const search = (
    <TextInput
      data-autofocus
      icon={Search}
      role="combobox"
      aria-label="Search commands"
      aria-controls={LIST_ID}
      aria-expanded={true}
      aria-autocomplete="list"
      aria-activedescendant={active >= 0 ? optionId(active) : undefined}
      placeholder="Type a screen, a project, a document…"
      spellCheck={false}
      autoComplete="off"
      autoCorrect="off"
      autoCapitalize="off"
      value={state.query}
      onChange={(event) => setState(reduceQuery(event.target.value))}
      onKeyDown={onKeyDown}
    />
  );

  const footer = (
    <div className="flex w-full items-center justify-between gap-4 text-xs text-fg-muted">
      <div className="flex items-center gap-4">
        <Hint keys={['up', 'down']} label="move" />
        <Hint keys="enter" label="open" />
        <Hint keys="esc" label={state.query !== '' ? 'clear' : 'close'} />
      </div>
      <span>Read-only — no command changes anything.</span>
    </div>
  );

  return (
    <Dialog
      open={open}
      onClose={onClose}
      size="lg"
      // Anchored near the top, so the field stays put while the list under it grows and shrinks.
      className="mt-[10dvh] mb-auto max-h-[calc(90dvh-3rem)]"
      title="Command"
      description="Go anywhere in the app, or open a Plim document. Nothing here changes anything."
      toolbar={search}
      footer={footer}
    >
      <div ref={listRef}>
        <div role="status" aria-live="polite" className="sr-only">
          {open ? liveText(state.query, count) : ''}
        </div>
        {count === 0 ? (
          <NoMatch query={state.query} />
        ) : (
          <CommandList buckets={buckets} active={active} onHover={(i) => setState((s) => ({ ...s, index: i }))} onRun={run} />
        )}
      </div>
    </Dialog>
  );
}
