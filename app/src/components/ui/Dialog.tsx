import { useId, useLayoutEffect, useRef, type KeyboardEvent, type MouseEvent, type ReactNode } from 'react';
import { X } from 'lucide-react';
import { cn } from '@/lib/cn';
import { IconButton } from './Button';
import { isPlainEnter } from './enterKey';
import { useNativeDialog } from './nativeDialog';
import { MONO_LABEL } from './variants';

export interface DialogProps {
  open: boolean;
  onClose: () => void;
  title: string;
  description?: ReactNode;
  size?: 'sm' | 'md' | 'lg';
  /** A search field or filter row between header and body; never scrolls. */
  toolbar?: ReactNode;
  footer?: ReactNode;
  /** False for a destructive confirm or a sign-off: no close button, Escape and the backdrop do nothing. */
  dismissible?: boolean;
  /**
   * For a dialog that moves through steps, the step its body shows. A new step
   * opens at the top of the body, and focus moves to the box as it does on
   * opening, without scrolling: the body would otherwise keep the last step's
   * scroll, and the button pressed to move on, drawn again as the next step's,
   * would keep the focus.
   */
  step?: string;
  className?: string;
  children?: ReactNode;
}

const DIALOG_WIDTH = { sm: 'max-w-sm', md: 'max-w-lg', lg: 'max-w-3xl' } as const;

interface OverlayHeaderProps {
  titleId: string;
  descriptionId: string;
  title: string;
  description?: ReactNode;
  dismissible: boolean;
  onClose: () => void;
}

function OverlayHeader({ titleId, descriptionId, title, description, dismissible, onClose }: OverlayHeaderProps) {
  return (
    <header className="flex shrink-0 items-start justify-between gap-4 border-b border-line px-5 py-3.5">
      <div className="min-w-0">
        <h2 id={titleId} className={cn(MONO_LABEL, 'text-fg')}>
          {title}
        </h2>
        {description !== undefined && (
          <p id={descriptionId} className="mt-1 text-fg-muted">
            {description}
          </p>
        )}
      </div>
      {dismissible && <IconButton label="Close" icon={X} size="sm" onClick={onClose} className="-me-1.5 -mt-1" />}
    </header>
  );
}

function OverlayFooter({ children }: { children: ReactNode }) {
  return (
    <footer data-overlay-footer="" className="flex shrink-0 items-center justify-end gap-2 border-t border-line px-5 py-3">
      {children}
    </footer>
  );
}

/** Input types that hold one line of typed text; Enter in them is nothing of their own. */
const ONE_LINE_TYPES = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number']);

/**
 * Enter in a one-line field sends the dialog's form, as a person expects: it
 * presses the footer's main button when that is enabled. A text area keeps
 * Enter for its line breaks, a form with a send button of its own sends
 * itself, and a dialog with no such field (a confirm) is left to its focus.
 */
function enterSends(event: KeyboardEvent<HTMLDialogElement>) {
  const field = event.target;
  if (!isPlainEnter(event)) return;
  if (!(field instanceof HTMLInputElement) || !ONE_LINE_TYPES.has(field.type)) return;
  if (field.form?.querySelector('[type=submit]')) return;
  if (field.closest('dialog') !== event.currentTarget) return;
  const footer = event.currentTarget.querySelector(':scope > div > [data-overlay-footer]');
  const main = Array.from(footer?.querySelectorAll<HTMLButtonElement>('button[data-primary]') ?? []).pop();
  if (!main || main.disabled) return;
  event.preventDefault();
  main.click();
}

function backdropClose(dismissible: boolean, onClose: () => void) {
  return (event: MouseEvent<HTMLDialogElement>) => {
    // Only the dialog element itself: the content fills the box, so a click
    // that lands on the element is on the backdrop.
    if (dismissible && event.target === event.currentTarget) onClose();
  };
}

interface OverlaySurfaceProps {
  open: boolean;
  onClose: () => void;
  title: string;
  description?: ReactNode;
  dismissible: boolean;
  backdropDismiss?: boolean;
  /** The element's own placement and skin. */
  surfaceClassName: string;
  /** The column inside the element. */
  columnClassName: string;
  toolbar?: ReactNode;
  footer?: ReactNode;
  step?: string;
  onKeyDown?: (event: KeyboardEvent<HTMLDialogElement>) => void;
  children?: ReactNode;
}

// The native modal element with its header, scrolling body and footer;
// Dialog and Drawer differ only in where the element sits.
function OverlaySurface({
  open,
  onClose,
  title,
  description,
  dismissible,
  backdropDismiss = dismissible,
  surfaceClassName,
  columnClassName,
  toolbar,
  footer,
  step,
  onKeyDown,
  children,
}: OverlaySurfaceProps) {
  const ref = useRef<HTMLDialogElement>(null);
  const body = useRef<HTMLDivElement>(null);
  const shownStep = useRef(step);
  const titleId = useId();
  const descriptionId = useId();
  useNativeDialog(ref, open, onClose, dismissible);
  useLayoutEffect(() => {
    if (shownStep.current === step) return;
    shownStep.current = step;
    const el = ref.current;
    if (!open || !el?.open) return;
    if (body.current) body.current.scrollTop = 0;
    (el.querySelector<HTMLElement>('[data-autofocus]') ?? el).focus({ preventScroll: true });
  }, [step, open]);
  return (
    <dialog
      ref={ref}
      tabIndex={-1}
      aria-labelledby={titleId}
      aria-describedby={description !== undefined ? descriptionId : undefined}
      onClick={backdropClose(backdropDismiss, onClose)}
      onKeyDown={onKeyDown}
      className={surfaceClassName}
    >
      <div className={columnClassName}>
        <OverlayHeader
          titleId={titleId}
          descriptionId={descriptionId}
          title={title}
          description={description}
          dismissible={dismissible}
          onClose={onClose}
        />
        {toolbar !== undefined && <div className="shrink-0 border-b border-line px-5 py-3">{toolbar}</div>}
        <div ref={body} className="selectable min-h-0 flex-auto overflow-y-auto px-5 py-4">
          {children}
        </div>
        {footer !== undefined && <OverlayFooter>{footer}</OverlayFooter>}
      </div>
    </dialog>
  );
}

/** A modal question on the platform's native dialog element. */
export function Dialog({
  open,
  onClose,
  title,
  description,
  size = 'md',
  toolbar,
  footer,
  dismissible = true,
  step,
  className,
  children,
}: DialogProps) {
  return (
    <OverlaySurface
      open={open}
      onClose={onClose}
      title={title}
      description={description}
      dismissible={dismissible}
      toolbar={toolbar}
      footer={footer}
      step={step}
      onKeyDown={enterSends}
      columnClassName="flex min-h-0 flex-auto flex-col"
      surfaceClassName={cn(
        'ui-dialog fixed inset-0 m-auto max-h-[calc(100dvh-6rem)] w-[calc(100vw-4rem)] overflow-hidden p-0',
        'rounded-lg border border-line-strong bg-bg-panel text-fg shadow-lg',
        'outline-none focus:outline-none focus-visible:outline-none open:flex open:flex-col',
        DIALOG_WIDTH[size],
        className,
      )}
    >
      {children}
    </OverlaySurface>
  );
}

export interface DrawerProps {
  open: boolean;
  onClose: () => void;
  title: string;
  description?: ReactNode;
  size?: 'sm' | 'md' | 'lg';
  footer?: ReactNode;
  dismissible?: boolean;
  /** Whether a click beside the drawer closes it; follows `dismissible` unless set. */
  backdropDismiss?: boolean;
  className?: string;
  children?: ReactNode;
}

const DRAWER_WIDTH = { sm: 'max-w-sm', md: 'max-w-md', lg: 'max-w-2xl' } as const;

/** A list read down against the page behind it, docked to the inline end. */
export function Drawer({
  open,
  onClose,
  title,
  description,
  size = 'md',
  footer,
  dismissible = true,
  backdropDismiss = dismissible,
  className,
  children,
}: DrawerProps) {
  return (
    <OverlaySurface
      open={open}
      onClose={onClose}
      title={title}
      description={description}
      dismissible={dismissible}
      backdropDismiss={backdropDismiss}
      footer={footer}
      columnClassName="flex h-full min-h-0 flex-col"
      surfaceClassName={cn(
        // The inline-start inset is released, or the platform's centring pins the drawer to the start edge.
        'ui-drawer fixed inset-y-0 start-auto end-0 m-0 h-full max-h-none w-[calc(100vw-3rem)] p-0',
        'rounded-none border-0 border-s border-line-strong bg-bg-panel text-fg shadow-lg',
        'outline-none focus:outline-none focus-visible:outline-none open:flex open:flex-col',
        DRAWER_WIDTH[size],
        className,
      )}
    >
      {children}
    </OverlaySurface>
  );
}
