import { afterEach, describe, expect, it, vi } from 'vitest';
import { LANDING_RETRIES, LANDING_RETRY_MS, browserLandingEnv, landOnSection } from './focusLanding';

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

function section(id: string): HTMLElement {
  const el = document.createElement('section');
  el.id = id;
  el.innerHTML = '<button disabled>first</button><button>second</button>';
  el.scrollIntoView = vi.fn();
  document.body.append(el);
  return el;
}

describe('landOnSection', () => {
  it('waits for the section and for an open modal to close, then scrolls and focuses its first enabled button', () => {
    vi.useFakeTimers();
    const done = vi.fn();
    const modal = document.createElement('dialog');
    modal.setAttribute('open', '');
    document.body.append(modal);
    landOnSection('project-advance', browserLandingEnv(), done);

    vi.advanceTimersToNextFrame();
    vi.advanceTimersByTime(LANDING_RETRY_MS * 3);
    const el = section('project-advance');
    vi.advanceTimersByTime(LANDING_RETRY_MS * 3);
    expect(done).not.toHaveBeenCalled();

    modal.remove();
    vi.advanceTimersByTime(LANDING_RETRY_MS);
    expect(done).toHaveBeenCalledWith(el);
    expect(el.scrollIntoView).toHaveBeenCalledWith({ block: 'start' });
    expect(document.activeElement?.textContent).toBe('second');
  });

  it('gives up after the retries and still reports, so the parameter is spent', () => {
    vi.useFakeTimers();
    const done = vi.fn();
    landOnSection('project-bounce', browserLandingEnv(), done);
    vi.advanceTimersToNextFrame();
    vi.advanceTimersByTime(LANDING_RETRY_MS * (LANDING_RETRIES - 1));
    expect(done).not.toHaveBeenCalled();
    vi.advanceTimersByTime(LANDING_RETRY_MS);
    expect(done).toHaveBeenCalledWith(null);
  });

  it('does nothing once cancelled', () => {
    vi.useFakeTimers();
    const done = vi.fn();
    const cancel = landOnSection('project-advance', browserLandingEnv(), done);
    vi.advanceTimersToNextFrame();
    cancel();
    section('project-advance');
    vi.advanceTimersByTime(LANDING_RETRY_MS * (LANDING_RETRIES + 1));
    expect(done).not.toHaveBeenCalled();
  });
});
