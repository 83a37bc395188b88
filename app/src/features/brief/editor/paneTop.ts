// The editor's pane does not scroll by itself: the frame's main region, or
// whichever ancestor scrolls, does. Bringing the pane to its top means
// scrolling that box until the pane's top edge is in view.

function scrollingAncestor(el: HTMLElement): HTMLElement | null {
  for (let box = el.parentElement; box; box = box.parentElement) {
    const { overflowY } = getComputedStyle(box);
    if ((overflowY === 'auto' || overflowY === 'scroll') && box.scrollHeight > box.clientHeight) return box;
  }
  return null;
}

/**
 * Scrolls the box that holds `el` so that its top edge stands at the box's
 * top, less `margin` pixels; a top already in view stays where it is, so
 * what is above it (the screen's header) is not scrolled away.
 */
export function bringTopIntoView(el: HTMLElement, margin = 0): void {
  const box = scrollingAncestor(el);
  if (!box) return;
  const above = box.getBoundingClientRect().top + margin - el.getBoundingClientRect().top;
  if (above > 0) box.scrollTop -= above;
}
