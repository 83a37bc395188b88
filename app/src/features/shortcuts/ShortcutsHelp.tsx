import { Fragment, memo } from 'react';
import { Dialog } from '@/components/ui/Dialog';
import { Kbd } from '@/components/ui/Kbd';
import { MONO_LABEL } from '@/components/ui/variants';
import { cn } from '@/lib/cn';
import { SHORTCUT_GROUPS, type ShortcutRow } from './model';

export interface ShortcutsHelpProps {
  open: boolean;
  onClose: () => void;
}

function Combos({ row }: { row: ShortcutRow }) {
  return (
    <span className="flex shrink-0 items-center gap-1.5">
      {row.combos.map((combo, i) => (
        <Fragment key={i}>
          {i > 0 && row.join ? <span className="text-xs text-fg-faint">{row.join}</span> : null}
          <Kbd keys={[...combo]} />
        </Fragment>
      ))}
    </span>
  );
}

/** The list of every shortcut; it only lays out the registry. Memoised: the frame around it is drawn again on every navigation. */
export const ShortcutsHelp = memo(function ShortcutsHelp({ open, onClose }: ShortcutsHelpProps) {
  return (
    <Dialog
      open={open}
      onClose={onClose}
      size="md"
      title="Shortcuts"
      description="Every keyboard shortcut this app has — nothing here changes anything."
    >
      <div className="flex flex-col gap-5">
        {SHORTCUT_GROUPS.map((group) => (
          <section key={group.title} aria-label={group.title} className="flex flex-col gap-2">
            <h3 className={cn(MONO_LABEL, 'text-fg-faint')}>{group.title}</h3>
            <ul className="flex flex-col gap-1.5">
              {group.rows.map((row) => (
                <li key={row.label} className="flex items-center justify-between gap-4">
                  <span className="text-fg">{row.label}</span>
                  <Combos row={row} />
                </li>
              ))}
            </ul>
          </section>
        ))}
      </div>
    </Dialog>
  );
});
