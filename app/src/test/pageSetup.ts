// The set-up of every file that runs on a page (happy-dom, or jsdom where a file asks for it).
import { afterEach } from 'vitest';
import { cleanup, configure, getConfig } from '@testing-library/react';
import { WAIT_CEILING_MS } from './ceilings';
import { reactIdle } from './reactIdle';

// Every findBy and waitFor shares the one ceiling: on a loaded machine a
// first render can take far more than the library's one second.
// A wait (findBy, waitFor, and each user-event step) ends once its condition
// holds and React has also run the effects of what it drew: the next step
// may press a key or fire an event that only a listener installed in an
// effect hears, and on a busy machine the wait can see the element first.
const { asyncWrapper } = getConfig();
configure({
  asyncUtilTimeout: WAIT_CEILING_MS,
  asyncWrapper: (work) =>
    asyncWrapper(async () => {
      const result = await work();
      await reactIdle();
      return result;
    }),
});

afterEach(() => {
  cleanup();
});

// jsdom has the dialog element but not its modal methods. This stands in
// for the platform: open/close toggle the attribute and close fires the
// native close event. Focus trapping and Escape are the browser's; tests
// raise the cancel event themselves.
if (typeof HTMLDialogElement !== 'undefined' && typeof HTMLDialogElement.prototype.showModal !== 'function') {
  HTMLDialogElement.prototype.showModal = function showModal(this: HTMLDialogElement) {
    this.setAttribute('open', '');
  };
  HTMLDialogElement.prototype.show = function show(this: HTMLDialogElement) {
    this.setAttribute('open', '');
  };
  HTMLDialogElement.prototype.close = function close(this: HTMLDialogElement) {
    if (!this.hasAttribute('open')) return;
    this.removeAttribute('open');
    this.dispatchEvent(new Event('close'));
  };
}

// happy-dom leaves `display` empty where an element's default is inline
// (span, a, em and the like). The testing library, computing an element's
// accessible name, takes an empty display for a block and puts a space
// between the name's parts, which a browser runs together ("Home, 1 thing
// needs you" would read "Home , 1 thing needs you"). An element on the page
// whose display is empty reads as inline here, as a browser computes it.
if (navigator.userAgent.includes('HappyDOM')) {
  const computed = window.getComputedStyle.bind(window);
  window.getComputedStyle = (element: Element, pseudo?: string | null) => {
    const style = computed(element, pseudo);
    if (pseudo || !element.isConnected || style.display !== '') return style;
    return new Proxy(style, {
      get(target, key) {
        if (key === 'display') return 'inline';
        if (key === 'getPropertyValue') {
          return (name: string) => (name === 'display' ? 'inline' : target.getPropertyValue(name));
        }
        const value = Reflect.get(target, key, target);
        return typeof value === 'function' ? value.bind(target) : value;
      },
    });
  };
}
