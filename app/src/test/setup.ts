import { afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';
import { WAIT_CEILING_MS } from './ceilings';

// Every findBy and waitFor shares the one ceiling: on a loaded machine a
// first render can take far more than the library's one second.
configure({ asyncUtilTimeout: WAIT_CEILING_MS });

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
