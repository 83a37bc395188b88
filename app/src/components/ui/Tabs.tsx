import { createContext, useContext, useId, type KeyboardEvent, type ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { MONO_LABEL, TRANSITION } from './variants';

export interface TabItem {
  value: string;
  label: ReactNode;
  /** A count or a badge after the label. */
  meta?: ReactNode;
  disabled?: boolean;
}

export interface TabsProps {
  items: TabItem[];
  value: string;
  onValueChange: (value: string) => void;
  /** The tab list's accessible name. */
  label: string;
  fullWidth?: boolean;
  className?: string;
  children?: ReactNode;
}

interface TabsContextValue {
  baseId: string;
  value: string;
}

const TabsContext = createContext<TabsContextValue | null>(null);

const tabId = (base: string, value: string) => `${base}-tab-${value}`;
const panelId = (base: string, value: string) => `${base}-panel-${value}`;

/**
 * The value a key moves the selection to, counted over the enabled tabs and
 * wrapping at both ends; undefined for other keys, or when the selected tab
 * is not among the enabled ones.
 */
export function tabKeyTarget(items: readonly TabItem[], value: string, key: string): string | undefined {
  const enabled = items.filter((t) => !t.disabled);
  const at = enabled.findIndex((t) => t.value === value);
  if (at < 0 || enabled.length === 0) return undefined;
  switch (key) {
    case 'ArrowRight':
    case 'ArrowDown':
      return enabled[(at + 1) % enabled.length].value;
    case 'ArrowLeft':
    case 'ArrowUp':
      return enabled[(at - 1 + enabled.length) % enabled.length].value;
    case 'Home':
      return enabled[0].value;
    case 'End':
      return enabled[enabled.length - 1].value;
    default:
      return undefined;
  }
}

/** The tab pattern: roving focus, automatic activation, unmounted inactive panels. */
export function Tabs({ items, value, onValueChange, label, fullWidth = false, className, children }: TabsProps) {
  const baseId = useId();

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const next = tabKeyTarget(items, value, event.key);
    if (next === undefined) return;
    event.preventDefault();
    onValueChange(next);
    requestAnimationFrame(() => document.getElementById(tabId(baseId, next))?.focus());
  };

  return (
    <TabsContext.Provider value={{ baseId, value }}>
      <div className={className}>
        <div
          role="tablist"
          aria-label={label}
          onKeyDown={onKeyDown}
          className={cn(
            'items-stretch gap-1 rounded-pill border border-line bg-sunken p-1',
            fullWidth ? 'flex w-full' : 'inline-flex',
          )}
        >
          {items.map((item) => {
            const selected = item.value === value;
            return (
              <button
                key={item.value}
                type="button"
                role="tab"
                id={tabId(baseId, item.value)}
                aria-controls={panelId(baseId, item.value)}
                aria-selected={selected}
                tabIndex={selected ? 0 : -1}
                disabled={item.disabled}
                onClick={() => {
                  if (!item.disabled) onValueChange(item.value);
                }}
                className={cn(
                  MONO_LABEL,
                  'inline-flex h-8 items-center justify-center gap-2 whitespace-nowrap rounded-pill px-3',
                  TRANSITION,
                  fullWidth && 'flex-1',
                  item.disabled
                    ? 'cursor-not-allowed bg-transparent text-fg-faint shadow-none'
                    : selected
                      ? 'bg-card text-fg shadow-sm'
                      : 'text-fg-muted hover:bg-bg-hover hover:text-fg',
                )}
              >
                {item.label}
                {item.meta}
              </button>
            );
          })}
        </div>
        {children}
      </div>
    </TabsContext.Provider>
  );
}

export interface TabPanelProps {
  value: string;
  children: ReactNode;
  className?: string;
}

export function TabPanel({ value, children, className }: TabPanelProps) {
  const tabs = useContext(TabsContext);
  if (!tabs) throw new Error('Tolvaran Plim: <TabPanel> must be rendered inside <Tabs>.');
  if (tabs.value !== value) return null;
  return (
    <div
      role="tabpanel"
      id={panelId(tabs.baseId, value)}
      aria-labelledby={tabId(tabs.baseId, value)}
      tabIndex={0}
      className={cn('pt-4 focus-visible:outline-offset-4', className)}
    >
      {children}
    </div>
  );
}
