import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';
import { Check, Info, TriangleAlert, X, type LucideIcon } from 'lucide-react';
import { cn } from '@/lib/cn';
import { IconButton } from './Button';
import { MONO_LABEL, TONE_TEXT, type Tone } from './variants';

export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface ToastOptions {
  /** A completed fact in a handful of words. */
  title: string;
  description?: ReactNode;
  tone?: Tone;
  /** Milliseconds before it dismisses itself; 0 pins it until dismissed by hand. */
  duration?: number;
  action?: ToastAction;
}

export interface ToastApi {
  toast: (options: ToastOptions) => string;
  dismiss: (id: string) => void;
}

/** How many toasts are shown at once; a newer one pushes the oldest out. */
export const MAX_VISIBLE = 4;
/** The exit animation's length (--dur-fast). */
export const EXIT_MS = 150;

const TONE_LOOK: Record<Tone, { glyph: LucideIcon; word: string; lifetime: number }> = {
  neutral: { glyph: Info, word: 'Note', lifetime: 5000 },
  ok: { glyph: Check, word: 'Done', lifetime: 4000 },
  warn: { glyph: TriangleAlert, word: 'Check', lifetime: 7000 },
  danger: { glyph: TriangleAlert, word: 'Failed', lifetime: 9000 },
};

interface ToastRecord {
  id: string;
  options: ToastOptions;
  leaving: boolean;
}

const ToastContext = createContext<ToastApi | null>(null);

export function useToast(): ToastApi {
  const api = useContext(ToastContext);
  if (!api) throw new Error('Tolvaran Plim: useToast() requires a <ToastProvider> above it.');
  return api;
}

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<ToastRecord[]>([]);
  const counter = useRef(0);
  const removals = useRef(new Map<string, ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = removals.current;
    return () => {
      for (const timer of pending.values()) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const dismiss = useCallback((id: string) => {
    if (removals.current.has(id)) return;
    setToasts((list) => list.map((t) => (t.id === id ? { ...t, leaving: true } : t)));
    const timer = setTimeout(() => {
      removals.current.delete(id);
      setToasts((list) => list.filter((t) => t.id !== id));
    }, EXIT_MS);
    removals.current.set(id, timer);
  }, []);

  const toast = useCallback((options: ToastOptions) => {
    counter.current += 1;
    const id = `toast-${counter.current}`;
    // A toast pushed out by a newer one goes at once, without its exit.
    setToasts((list) => [...list, { id, options, leaving: false }].slice(-MAX_VISIBLE));
    return id;
  }, []);

  const api = useMemo<ToastApi>(() => ({ toast, dismiss }), [toast, dismiss]);

  return (
    <ToastContext.Provider value={api}>
      {children}
      {/* Mounted from the start: a live region created with its content is announced unreliably. */}
      <div
        aria-live="polite"
        aria-atomic="false"
        aria-relevant="additions"
        className="pointer-events-none fixed end-4 bottom-4 z-(--z-toast) flex w-80 flex-col gap-2"
      >
        {toasts.map((t) => (
          <ToastItem key={t.id} record={t} onDismiss={dismiss} />
        ))}
      </div>
    </ToastContext.Provider>
  );
}

function ToastItem({ record, onDismiss }: { record: ToastRecord; onDismiss: (id: string) => void }) {
  const { id, options, leaving } = record;
  const tone = options.tone ?? 'neutral';
  const look = TONE_LOOK[tone];
  const duration = options.duration ?? look.lifetime;
  const [paused, setPaused] = useState(false);
  const remaining = useRef(duration);

  useEffect(() => {
    if (duration === 0 || leaving || paused) return;
    const started = Date.now();
    const timer = setTimeout(() => onDismiss(id), remaining.current);
    return () => {
      clearTimeout(timer);
      // A pause holds the clock rather than restarting it.
      remaining.current = Math.max(0, remaining.current - (Date.now() - started));
    };
  }, [duration, leaving, paused, id, onDismiss]);

  const Glyph = look.glyph;
  return (
    <div
      role="status"
      data-state={leaving ? 'closed' : 'open'}
      onPointerEnter={() => setPaused(true)}
      onPointerLeave={() => setPaused(false)}
      onFocus={() => setPaused(true)}
      onBlur={() => setPaused(false)}
      className="ui-toast pointer-events-auto flex items-start gap-3 rounded-lg border border-line-strong bg-bg-panel px-3 py-2.5 shadow-lg"
    >
      <Glyph size={14} strokeWidth={2} aria-hidden="true" className={cn('mt-0.5 shrink-0', TONE_TEXT[tone])} />
      <div className="flex min-w-0 flex-1 flex-col gap-0.5">
        <div className="flex items-baseline gap-2">
          <span className={cn(MONO_LABEL, TONE_TEXT[tone])}>{look.word}</span>
          <span className="font-medium text-fg">{options.title}</span>
        </div>
        {options.description !== undefined && <div className="text-fg-muted">{options.description}</div>}
        {options.action && (
          <button
            type="button"
            onClick={() => {
              options.action?.onClick();
              onDismiss(id);
            }}
            className="self-start text-fg underline underline-offset-4 hover:text-fg-emphasis"
          >
            {options.action.label}
          </button>
        )}
      </div>
      <IconButton label="Dismiss" icon={X} size="sm" onClick={() => onDismiss(id)} className="-me-1 -mt-1" />
    </div>
  );
}
