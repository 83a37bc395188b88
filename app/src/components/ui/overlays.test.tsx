import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode, useState } from 'react';
import { Button } from './Button';
import { Dialog, Drawer } from './Dialog';
import { focusOnArrival } from './nativeDialog';
import { ToastProvider, useToast, type ToastApi } from './Toast';
import { Tooltip, fitFloating, floatingAnchor } from './Tooltip';
import { Tabs, TabPanel, type TabItem } from './Tabs';

function raiseCancel(el: HTMLElement) {
  const event = new Event('cancel', { cancelable: true });
  act(() => void el.dispatchEvent(event));
  return event;
}

function DialogHarness({ dismissible = true, autofocus = false }: { dismissible?: boolean; autofocus?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>Open</button>
      <Dialog
        open={open}
        onClose={() => setOpen(false)}
        title="Delete project"
        description="This cannot be undone."
        dismissible={dismissible}
        footer={<button onClick={() => setOpen(false)}>Cancel</button>}
      >
        <input aria-label="Slug" data-autofocus={autofocus ? '' : undefined} />
      </Dialog>
    </>
  );
}

function dialogEl() {
  return document.querySelector('dialog') as HTMLDialogElement;
}

describe('Dialog on the native element', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('opens modally, is named by its title, and focuses the box unless something asks for focus', () => {
    const { unmount } = render(<DialogHarness />);
    fireEvent.click(screen.getByText('Open'));
    const el = dialogEl();
    expect(el.open).toBe(true);
    expect(el.dataset.state).toBe('open');
    expect(screen.getByRole('dialog', { name: 'Delete project' })).toBe(el);
    expect(el.getAttribute('aria-describedby')).toBe(screen.getByText('This cannot be undone.').id);
    expect(document.activeElement).toBe(el);
    unmount();

    render(<DialogHarness autofocus />);
    fireEvent.click(screen.getByText('Open'));
    expect(document.activeElement).toBe(screen.getByLabelText('Slug'));
  });

  it('opens a new step at the top of its body with the focus on the box; the same step keeps both', () => {
    function Steps() {
      const [step, setStep] = useState<'source' | 'confirm'>('source');
      const [, redraw] = useState(0);
      return (
        <Dialog
          open
          onClose={() => {}}
          title={step === 'source' ? 'Import evidence' : 'Confirm before archiving'}
          step={step}
          footer={
            <>
              <button onClick={() => redraw((n) => n + 1)}>Redraw</button>
              <button onClick={() => setStep('confirm')}>{step === 'source' ? 'Parse and preview' : 'Archive'}</button>
            </>
          }
        >
          <p>{step}</p>
        </Dialog>
      );
    }
    render(<Steps />);
    const body = screen.getByText('source').parentElement!;
    const redraw = screen.getByText('Redraw');
    redraw.focus();
    body.scrollTop = 125;
    fireEvent.click(redraw);
    expect([document.activeElement, body.scrollTop]).toEqual([redraw, 125]);

    const next = screen.getByText('Parse and preview');
    next.focus();
    body.scrollTop = 125;
    fireEvent.click(next);
    expect(screen.getByText('Archive')).toBe(next);
    expect([document.activeElement, body.scrollTop]).toEqual([dialogEl(), 0]);
  });

  it('closes through its exit animation and hands focus back to the opener', () => {
    render(<DialogHarness />);
    const opener = screen.getByText('Open');
    opener.focus();
    fireEvent.click(opener);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    const el = dialogEl();
    // Still shown while the exit plays.
    expect(el.open).toBe(true);
    expect(el.dataset.state).toBe('closed');
    // An animation ending on a descendant is not the dialog's own.
    fireEvent.animationEnd(screen.getByLabelText('Slug'));
    expect(el.open).toBe(true);
    fireEvent.animationEnd(el);
    expect(el.open).toBe(false);
    expect(document.activeElement).toBe(opener);
  });

  it('closes after 400 ms when no animation ever ends, and leaves focus that moved on alone', () => {
    render(
      <>
        <button>Elsewhere</button>
        <DialogHarness />
      </>,
    );
    fireEvent.click(screen.getByText('Open'));
    fireEvent.click(screen.getByText('Cancel'));
    const elsewhere = screen.getByText('Elsewhere');
    elsewhere.focus();
    act(() => vi.advanceTimersByTime(399));
    expect(dialogEl().open).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(dialogEl().open).toBe(false);
    expect(document.activeElement).toBe(elsewhere);
  });

  it('hands focus to the main region when the opener has left the document', () => {
    function Owned() {
      const [open, setOpen] = useState(false);
      return (
        <main id="main" tabIndex={-1}>
          {!open && <button onClick={() => setOpen(true)}>Bounce</button>}
          <Dialog open={open} onClose={() => setOpen(false)} title="Bounce to Build">
            body
          </Dialog>
        </main>
      );
    }
    render(<Owned />);
    const opener = screen.getByText('Bounce');
    opener.focus();
    fireEvent.click(opener);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    act(() => vi.advanceTimersByTime(400));
    expect(document.activeElement).toBe(document.getElementById('main'));
  });

  it('gives a screen that asks for focus while the dialog still closes that focus once it is gone, not the opener', () => {
    render(
      <>
        <button>Check for updates</button>
        <DialogHarness />
      </>,
    );
    const arrival = screen.getByText('Check for updates');
    const opener = screen.getByText('Open');
    opener.focus();
    fireEvent.click(opener);
    fireEvent.click(screen.getByText('Cancel'));
    // The browser refuses focus beneath a shown modal; the request waits instead.
    focusOnArrival(arrival);
    expect(document.activeElement).not.toBe(arrival);
    fireEvent.animationEnd(dialogEl());
    expect(dialogEl().open).toBe(false);
    expect(document.activeElement).toBe(arrival);

    // With no modal shown it focuses at once, and a later close returns focus as before.
    opener.focus();
    focusOnArrival(arrival);
    expect(document.activeElement).toBe(arrival);
    opener.focus();
    fireEvent.click(opener);
    fireEvent.click(screen.getByText('Cancel'));
    fireEvent.animationEnd(dialogEl());
    expect(document.activeElement).toBe(opener);
  });

  it('reopening before the close completes keeps the element open', () => {
    render(<DialogHarness />);
    fireEvent.click(screen.getByText('Open'));
    fireEvent.click(screen.getByText('Cancel'));
    fireEvent.click(screen.getByText('Open'));
    act(() => vi.advanceTimersByTime(1000));
    expect(dialogEl().open).toBe(true);
    expect(dialogEl().dataset.state).toBe('open');
  });

  it('reopening between the close and its queued close event keeps the element open', () => {
    render(<DialogHarness />);
    const el = dialogEl();
    // As on the platform, the close event comes a task after close().
    const queued: Array<() => void> = [];
    el.close = function close(this: HTMLDialogElement) {
      this.removeAttribute('open');
      queued.push(() => this.dispatchEvent(new Event('close')));
    };
    fireEvent.click(screen.getByText('Open'));
    fireEvent.click(screen.getByText('Cancel'));
    act(() => vi.advanceTimersByTime(400));
    expect(el.open).toBe(false);
    fireEvent.click(screen.getByText('Open'));
    act(() => queued.splice(0).forEach((dispatch) => dispatch()));
    act(() => vi.advanceTimersByTime(1000));
    expect(el.open).toBe(true);
    expect(el.dataset.state).toBe('open');
  });

  it.each([
    ['dismissible', true],
    ['not dismissible', false],
  ])('Escape and the backdrop when %s', (_name, dismissible) => {
    render(<DialogHarness dismissible={dismissible} />);
    fireEvent.click(screen.getByText('Open'));
    const el = dialogEl();
    expect(screen.queryByRole('button', { name: 'Close' }) !== null).toBe(dismissible);

    // The platform's own close is always prevented; the owner decides.
    expect(raiseCancel(el).defaultPrevented).toBe(true);
    expect(el.dataset.state).toBe(dismissible ? 'closed' : 'open');

    if (!dismissible) {
      fireEvent.click(el);
      expect(el.dataset.state).toBe('open');
      // Clicks inside the content never count as the backdrop.
      fireEvent.click(screen.getByLabelText('Slug'));
      expect(el.dataset.state).toBe('open');
    }
  });

  it('a backdrop click closes a dismissible dialog', () => {
    render(<DialogHarness />);
    fireEvent.click(screen.getByText('Open'));
    fireEvent.click(screen.getByLabelText('Slug'));
    expect(dialogEl().dataset.state).toBe('open');
    fireEvent.click(dialogEl());
    expect(dialogEl().dataset.state).toBe('closed');
  });

  it('a close made by the platform is reported even when not dismissible, and the next open works', () => {
    const onClose = vi.fn();
    function Owned() {
      const [open, setOpen] = useState(true);
      return (
        <>
          <button onClick={() => setOpen(true)}>Open</button>
          <Dialog
            open={open}
            onClose={() => {
              onClose();
              setOpen(false);
            }}
            title="Sign off"
            dismissible={false}
          >
            body
          </Dialog>
        </>
      );
    }
    render(<Owned />);
    const el = dialogEl();
    // A second Escape without a click in between closes the dialog natively.
    act(() => el.close());
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText('Open'));
    expect(el.open).toBe(true);
    // Our own exit path does not report a second time.
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('a dialog removed while open still hands focus back; one mounted open keeps focus under a development double-run', async () => {
    vi.useRealTimers();
    function Conditional() {
      const [shown, setShown] = useState(false);
      return (
        <>
          <button onClick={() => setShown(true)}>Rename</button>
          {shown && (
            <Dialog open onClose={() => setShown(false)} title="Rename">
              <button onClick={() => setShown(false)}>Done</button>
            </Dialog>
          )}
        </>
      );
    }
    render(
      <StrictMode>
        <Conditional />
      </StrictMode>,
    );
    const opener = screen.getByText('Rename');
    opener.focus();
    fireEvent.click(opener);
    await act(async () => {});
    expect(dialogEl().contains(document.activeElement)).toBe(true);
    fireEvent.click(screen.getByText('Done'));
    await act(async () => {});
    expect(document.activeElement).toBe(opener);
  });

  it.each([
    ['Enter in a one-line field presses the enabled main button', 'name', {}, 1],
    ['Enter in a text area keeps its line break', 'notes', {}, 0],
    ['Enter with the main button disabled does nothing', 'name', { disabled: true }, 0],
    ['Shift and Enter does nothing', 'name', { shiftKey: true }, 0],
    ['Enter on a checkbox does nothing', 'agree', {}, 0],
  ] as const)('%s', (_case, field, how, presses) => {
    const save = vi.fn();
    const { disabled = false, ...keys } = how as { disabled?: boolean; shiftKey?: boolean };
    render(
      <Dialog
        open
        onClose={() => {}}
        title="Add cost"
        footer={
          <>
            <Button variant="ghost">Cancel</Button>
            <Button variant="primary" disabled={disabled} onClick={save}>
              Add cost
            </Button>
          </>
        }
      >
        <input aria-label="name" />
        <textarea aria-label="notes" />
        <input type="checkbox" aria-label="agree" />
      </Dialog>,
    );
    const target = screen.getByLabelText(field);
    const event = fireEvent.keyDown(target, { key: 'Enter', ...keys });
    expect(save).toHaveBeenCalledTimes(presses);
    // The key the dialog took is not typed on as well.
    expect(event).toBe(presses === 0);
  });

  it('a dialog with only buttons keeps Enter for the button that holds the focus', () => {
    const confirm = vi.fn();
    const cancel = vi.fn();
    render(
      <Dialog
        open
        onClose={() => {}}
        title="Delete project"
        footer={
          <>
            <Button onClick={cancel}>Cancel</Button>
            <Button variant="primary" onClick={confirm}>
              Delete
            </Button>
          </>
        }
      />,
    );
    fireEvent.keyDown(screen.getByText('Cancel'), { key: 'Enter' });
    expect(confirm).not.toHaveBeenCalled();
  });

  it('a drawer uses the same mechanism', () => {
    function Owned() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <button onClick={() => setOpen(true)}>History</button>
          <Drawer open={open} onClose={() => setOpen(false)} title="Stage history">
            rows
          </Drawer>
        </>
      );
    }
    render(<Owned />);
    const opener = screen.getByText('History');
    opener.focus();
    fireEvent.click(opener);
    const el = dialogEl();
    expect(el.open).toBe(true);
    expect(el.classList.contains('ui-drawer')).toBe(true);
    raiseCancel(el);
    act(() => vi.advanceTimersByTime(400));
    expect(el.open).toBe(false);
    expect(document.activeElement).toBe(opener);
  });
});

describe('toasts', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  let api: ToastApi;
  function Grab() {
    api = useToast();
    return null;
  }
  function mount() {
    render(
      <ToastProvider>
        <Grab />
      </ToastProvider>,
    );
  }
  const titles = () => screen.queryAllByRole('status').map((el) => el.textContent);

  it('keeps the newest four: a fifth removes the oldest at once', () => {
    mount();
    const ids: string[] = [];
    act(() => {
      for (let i = 1; i <= 5; i++) ids.push(api.toast({ title: `Saved ${i}` }));
    });
    expect(ids).toEqual(['toast-1', 'toast-2', 'toast-3', 'toast-4', 'toast-5']);
    const shown = titles();
    expect(shown).toHaveLength(4);
    expect(shown.some((t) => t?.includes('Saved 1'))).toBe(false);
    expect(shown[3]).toContain('Saved 5');
  });

  it.each([
    ['neutral', 'Note', 5000],
    ['ok', 'Done', 4000],
    ['warn', 'Check', 7000],
    ['danger', 'Failed', 9000],
  ] as const)('a %s toast says "%s" and lives %i ms, then leaves over 150 ms', (tone, word, lifetime) => {
    mount();
    act(() => void api.toast({ title: 'Fact', tone }));
    const toast = screen.getByRole('status');
    expect(toast.textContent).toContain(word);
    act(() => vi.advanceTimersByTime(lifetime - 1));
    expect(toast.dataset.state).toBe('open');
    act(() => vi.advanceTimersByTime(1));
    expect(toast.dataset.state).toBe('closed');
    act(() => vi.advanceTimersByTime(149));
    expect(screen.queryByRole('status')).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('a hover holds the clock rather than restarting it', () => {
    mount();
    act(() => void api.toast({ title: 'Copied', duration: 5000 }));
    const toast = screen.getByRole('status');
    act(() => vi.advanceTimersByTime(3000));
    fireEvent.pointerEnter(toast);
    act(() => vi.advanceTimersByTime(2000));
    expect(toast.dataset.state).toBe('open');
    fireEvent.pointerLeave(toast);
    act(() => vi.advanceTimersByTime(1999));
    expect(toast.dataset.state).toBe('open');
    act(() => vi.advanceTimersByTime(1));
    expect(toast.dataset.state).toBe('closed');
  });

  it('focus inside pauses like the pointer', () => {
    mount();
    act(() => void api.toast({ title: 'Copied', duration: 1000 }));
    fireEvent.focus(screen.getByRole('button', { name: 'Dismiss' }));
    act(() => vi.advanceTimersByTime(5000));
    expect(screen.getByRole('status').dataset.state).toBe('open');
  });

  it('a toast with duration 0 stays until dismissed by hand', () => {
    mount();
    act(() => void api.toast({ title: 'Pinned', duration: 0 }));
    act(() => vi.advanceTimersByTime(60_000));
    expect(screen.getByRole('status').dataset.state).toBe('open');
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    act(() => vi.advanceTimersByTime(150));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('the action runs and then dismisses the toast', () => {
    mount();
    const undo = vi.fn();
    act(() => void api.toast({ title: 'Archived', action: { label: 'Undo', onClick: undo } }));
    fireEvent.click(screen.getByRole('button', { name: 'Undo' }));
    expect(undo).toHaveBeenCalledOnce();
    expect(screen.getByRole('status').dataset.state).toBe('closed');
  });

  it('the host region is a polite live region present before any toast', () => {
    mount();
    const host = document.querySelector('[aria-live]');
    expect(host?.getAttribute('aria-live')).toBe('polite');
    expect(host?.getAttribute('aria-atomic')).toBe('false');
  });

  it('useToast outside a provider is a programming error', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Grab />)).toThrow('Tolvaran Plim: useToast() requires a <ToastProvider> above it.');
  });
});

describe('Tooltip', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function mount() {
    render(
      <Tooltip content="Copies the commit hash">
        <button>Copy</button>
      </Tooltip>,
    );
    const button = screen.getByText('Copy');
    return { button, wrapper: button.parentElement as HTMLElement };
  }

  it('pointer in and out within the delay shows nothing', () => {
    const { wrapper } = mount();
    fireEvent.pointerEnter(wrapper);
    act(() => vi.advanceTimersByTime(399));
    fireEvent.pointerLeave(wrapper);
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.queryByRole('tooltip')).toBeNull();
  });

  it('opens after the delay and describes the control only while open', () => {
    const { button, wrapper } = mount();
    expect(button.hasAttribute('aria-describedby')).toBe(false);
    fireEvent.pointerEnter(wrapper);
    act(() => vi.advanceTimersByTime(400));
    const bubble = screen.getByRole('tooltip');
    expect(button.getAttribute('aria-describedby')).toBe(bubble.id);
    // The tooltip supplements the name, never becomes it.
    expect(screen.getByRole('button', { name: 'Copy' })).toBe(button);
  });

  it('focus opens at once; Escape closes while the pointer stays', () => {
    const { button, wrapper } = mount();
    fireEvent.pointerEnter(wrapper);
    fireEvent.focus(button);
    expect(screen.getByRole('tooltip')).not.toBeNull();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('tooltip')).toBeNull();
  });

  it('lifts the titles of what it wraps while the pointer is over it, so only the bubble shows; a switched-off tooltip leaves them', () => {
    const badge = (disabled: boolean) => (
      <Tooltip content="Work is paused until the invoice is paid." disabled={disabled}>
        <span tabIndex={0} title="Work is paused until the invoice is paid.">
          <b title="paused">WORK PAUSED</b>
        </span>
      </Tooltip>
    );
    const { rerender } = render(badge(false));
    const trigger = screen.getByText('WORK PAUSED').parentElement as HTMLElement;
    const wrapper = trigger.parentElement as HTMLElement;
    fireEvent.pointerEnter(wrapper);
    act(() => vi.advanceTimersByTime(400));
    expect(screen.getByRole('tooltip').textContent).toBe('Work is paused until the invoice is paid.');
    expect(wrapper.querySelector('[title]')).toBeNull();
    fireEvent.pointerLeave(wrapper);
    expect(trigger.getAttribute('title')).toBe('Work is paused until the invoice is paid.');
    expect(screen.getByText('WORK PAUSED').getAttribute('title')).toBe('paused');

    rerender(badge(true));
    fireEvent.pointerEnter(wrapper);
    act(() => vi.advanceTimersByTime(400));
    expect(screen.queryByRole('tooltip')).toBeNull();
    expect(trigger.getAttribute('title')).toBe('Work is paused until the invoice is paid.');
  });

  it('a floating bubble is fixed beside the trigger box it opened from', () => {
    render(
      <Tooltip content="Pipeline — every project" placement="end" floating>
        <a href="#/pipeline">Pipeline</a>
      </Tooltip>,
    );
    const link = screen.getByText('Pipeline');
    const wrapper = link.parentElement as HTMLElement;
    wrapper.getBoundingClientRect = () => new DOMRect(8, 300, 40, 32);
    fireEvent.focus(link);
    const bubble = screen.getByRole('tooltip');
    expect(bubble.className).toContain('fixed');
    expect(bubble.className).not.toContain('absolute');
    expect(bubble.style.top).toBe('316px');
    expect(bubble.style.left).toBe('56px');
  });

  it('a floating bubble that would leave the viewport is moved inside it before it shows', () => {
    render(
      <Tooltip content="Why this question is asked" floating>
        <button>Why</button>
      </Tooltip>,
    );
    const button = screen.getByText('Why');
    const wrapper = button.parentElement as HTMLElement;
    wrapper.getBoundingClientRect = () => new DOMRect(window.innerWidth - 20, 300, 16, 16);
    const measured = vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      return this.getAttribute('role') === 'tooltip' ? new DOMRect(0, 0, 224, 110) : new DOMRect();
    });
    fireEvent.focus(button);
    measured.mockRestore();
    const bubble = screen.getByRole('tooltip');
    expect(bubble.style.left).toBe(`${window.innerWidth - 8 - 112}px`);
    expect(bubble.style.top).toBe('292px');
  });
});

describe('fitFloating', () => {
  const viewport = { width: 1024, height: 640 };
  const bubble = { width: 224, height: 110 };
  // A trigger 16 px square; its top-placed bubble centres over it 8 px above.
  const at = (left: number, top: number) => new DOMRect(left, top, 16, 16);
  it.each([
    ['fits above as asked', at(500, 300), 'top', { placement: 'top', top: 292, left: 508 }],
    ['slides in from the right edge', at(1000, 300), 'top', { placement: 'top', top: 292, left: 1024 - 8 - 112 }],
    ['slides in from the left edge', at(4, 300), 'top', { placement: 'top', top: 292, left: 8 + 112 }],
    ['goes below when there is no room above', at(500, 40), 'top', { placement: 'bottom', top: 64, left: 508 }],
    ['goes above when there is no room below', at(500, 600), 'bottom', { placement: 'top', top: 592, left: 508 }],
    ['slides an end bubble up from the bottom edge', at(40, 620), 'end', { placement: 'end', top: 640 - 8 - 55, left: 64 }],
  ] as const)('%s', (_, box, placement, expected) => {
    expect(fitFloating(bubble, box, placement, viewport)).toEqual(expected);
  });

  it('keeps the start edge in view when the bubble is wider than the viewport', () => {
    expect(fitFloating({ width: 400, height: 20 }, at(150, 300), 'top', { width: 300, height: 640 }).left).toBe(8 + 200);
  });
});

describe('floatingAnchor', () => {
  it.each([
    ['top', { top: 92, left: 70 }],
    ['bottom', { top: 148, left: 70 }],
    ['start', { top: 120, left: 42 }],
    ['end', { top: 120, left: 98 }],
  ] as const)('%s', (placement, expected) => {
    expect(floatingAnchor(new DOMRect(50, 100, 40, 40), placement)).toEqual(expected);
  });
});

describe('Tabs', () => {
  const items: TabItem[] = [
    { value: 'a', label: 'Overview' },
    { value: 'b', label: 'Brief', disabled: true },
    { value: 'c', label: 'QA' },
  ];

  function Owned({ initial = 'a', list = items }: { initial?: string; list?: TabItem[] }) {
    const [value, setValue] = useState(initial);
    return (
      <Tabs items={list} value={value} onValueChange={setValue} label="Project sections">
        {list.map((t) => (
          <TabPanel key={t.value} value={t.value}>
            panel {t.value}
          </TabPanel>
        ))}
      </Tabs>
    );
  }

  it.each([
    ['ArrowRight', 'a', 'c'],
    ['ArrowDown', 'c', 'a'],
    ['ArrowLeft', 'a', 'c'],
    ['Home', 'c', 'a'],
    ['End', 'a', 'c'],
  ])('%s from %s selects %s, skipping the disabled tab', (key, from, to) => {
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((cb) => {
      cb(0);
      return 0;
    });
    render(<Owned initial={from} />);
    const list = screen.getByRole('tablist', { name: 'Project sections' });
    fireEvent.keyDown(list, { key });
    const selected = screen.getByRole('tab', { selected: true });
    expect(selected.textContent).toBe(items.find((t) => t.value === to)!.label);
    expect(document.activeElement).toBe(selected);
    expect(screen.getByRole('tabpanel').textContent).toBe(`panel ${to}`);
  });

  it('keeps one tab stop on the selected tab and wires tab and panel to each other', () => {
    render(<Owned />);
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((t) => t.tabIndex)).toEqual([0, -1, -1]);
    const panel = screen.getByRole('tabpanel');
    expect(tabs[0].getAttribute('aria-controls')).toBe(panel.id);
    expect(panel.getAttribute('aria-labelledby')).toBe(tabs[0].id);
    // Unselected panels are unmounted.
    expect(screen.queryByText('panel c')).toBeNull();
  });

  it('ignores arrow keys while the selected tab is disabled', () => {
    render(<Owned initial="b" />);
    fireEvent.keyDown(screen.getByRole('tablist'), { key: 'ArrowRight' });
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Brief');
  });

  it('a TabPanel outside Tabs is a programming error', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<TabPanel value="a">x</TabPanel>)).toThrow(
      'Tolvaran Plim: <TabPanel> must be rendered inside <Tabs>.',
    );
  });
});
