import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';

/** How long a closing dialog waits for its exit animation before closing anyway. */
export const CLOSE_FALLBACK_MS = 400;

/**
 * Reports the element's native close event through `onClose`, but only while
 * `stillOpen()` says the owner still counts it as open: the platform may
 * close a modal dialog itself (a second Escape arrives as a cancel that
 * cannot be prevented), and the owner's flag must follow. A close made by
 * our own exit path happens after the flag is already false and is not
 * reported again. The event is dispatched a task after the close, so an
 * element shown again in between is open by then and the stale event is
 * ignored. Returns the function that removes the listener.
 */
export function watchNativeClose(target: HTMLDialogElement, stillOpen: () => boolean, onClose: () => void): () => void {
  const listener = () => {
    if (stillOpen() && !target.open) onClose();
  };
  target.addEventListener('close', listener);
  return () => target.removeEventListener('close', listener);
}

// A screen that takes focus on arrival (Settings' Updates button after the
// palette sent the user there) can mount while the modal that sent it is
// still playing its exit; the modal keeps the page inert, so that focus is
// refused, and the modal's own focus return would then win. The request is
// kept here and honoured when the last modal is gone, before any return.
let arrivalFocus: HTMLElement | null = null;

const modalShown = () => document.querySelector('dialog[open]') !== null;

/**
 * Focuses an element a screen lands on, now or, while a modal is still
 * shown, as soon as the last one closes; a closing modal hands focus here
 * rather than back to its opener. The latest request wins.
 */
export function focusOnArrival(target: HTMLElement): void {
  if (!modalShown()) {
    arrivalFocus = null;
    target.focus({ preventScroll: true });
    return;
  }
  arrivalFocus = target;
}

function takeArrivalFocus(): boolean {
  const target = arrivalFocus;
  if (target === null || modalShown()) return false;
  arrivalFocus = null;
  if (!target.isConnected) return false;
  target.focus({ preventScroll: true });
  return document.activeElement === target;
}

function restoreStrandedFocus(dialog: HTMLElement, opener: HTMLElement | null) {
  if (takeArrivalFocus()) return;
  const active = document.activeElement;
  const stranded = active === null || active === document.body || dialog.contains(active);
  if (!stranded) return;
  const target = opener && opener.isConnected ? opener : document.getElementById('main');
  target?.focus();
}

/**
 * Drives a native <dialog> from an open flag, which stays the single source
 * of truth: the element opens modally when the flag turns true, plays its
 * exit animation and closes when it turns false, and asks the owner (never
 * itself) to close on Escape or a platform close.
 */
export function useNativeDialog(
  ref: RefObject<HTMLDialogElement | null>,
  open: boolean,
  onClose: () => void,
  dismissible: boolean,
): void {
  const openRef = useRef(open);
  const onCloseRef = useRef(onClose);
  const dismissibleRef = useRef(dismissible);
  const openerRef = useRef<HTMLElement | null>(null);
  const pendingClose = useRef<(() => void) | null>(null);

  useLayoutEffect(() => {
    openRef.current = open;
    onCloseRef.current = onClose;
    dismissibleRef.current = dismissible;
  });

  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const onCancel = (event: Event) => {
      event.preventDefault();
      if (dismissibleRef.current) onCloseRef.current();
    };
    el.addEventListener('cancel', onCancel);
    const unwatch = watchNativeClose(el, () => openRef.current, () => onCloseRef.current());
    return () => {
      el.removeEventListener('cancel', onCancel);
      unwatch();
      pendingClose.current?.();
      pendingClose.current = null;
      // Unmounted while shown: the element leaves the document with focus
      // inside it; hand focus back once the removal has happened.
      // (A development double-run of effects leaves the element in place, and
      // must not pull focus out of a dialog that is still open.)
      if (el.open || el.dataset.state === 'open') {
        const opener = openerRef.current;
        queueMicrotask(() => {
          if (!el.isConnected) restoreStrandedFocus(el, opener);
        });
      }
    };
  }, [ref]);

  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    if (open) {
      pendingClose.current?.();
      pendingClose.current = null;
      el.dataset.state = 'open';
      if (!el.open) {
        const active = document.activeElement;
        openerRef.current = active instanceof HTMLElement && active !== document.body ? active : null;
        el.showModal();
        // Looked up only now: focusing inside a dialog that is not yet shown does nothing.
        const marked = el.querySelector<HTMLElement>('[data-autofocus]');
        (marked ?? el).focus();
      }
      return;
    }
    if (!el.open) return;
    el.dataset.state = 'closed';
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onAnimationEnd = (event: AnimationEvent) => {
      if (event.target === el) complete();
    };
    const cancel = () => {
      el.removeEventListener('animationend', onAnimationEnd);
      if (timer !== undefined) clearTimeout(timer);
    };
    function complete() {
      cancel();
      pendingClose.current = null;
      if (el!.open) el!.close();
      restoreStrandedFocus(el!, openerRef.current);
    }
    el.addEventListener('animationend', onAnimationEnd);
    timer = setTimeout(complete, CLOSE_FALLBACK_MS);
    pendingClose.current = cancel;
  }, [open, ref]);
}
