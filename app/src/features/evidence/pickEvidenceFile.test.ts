import { afterEach, describe, expect, it, vi } from 'vitest';
import { baseName, FOCUS_CANCEL_MS, pickEvidenceFile, pickerNote } from './pickEvidenceFile';

// The browser path: the picker is a file input the page never shows.
function interceptInput(onClick: (input: HTMLInputElement) => void) {
  const create = document.createElement.bind(document);
  vi.spyOn(document, 'createElement').mockImplementation((tag: string, options?: ElementCreationOptions) => {
    const el = create(tag, options);
    if (tag === 'input') vi.spyOn(el as HTMLInputElement, 'click').mockImplementation(() => onClick(el as HTMLInputElement));
    return el;
  });
}

function choose(input: HTMLInputElement, files: File[]) {
  Object.defineProperty(input, 'files', { value: files, configurable: true });
  input.dispatchEvent(new Event('change'));
}

afterEach(() => vi.restoreAllMocks());

describe('pickEvidenceFile in a browser', () => {
  it('reads the chosen file with its name, accepting markdown and text only', async () => {
    let accept = '';
    interceptInput((input) => {
      accept = input.accept;
      choose(input, [new File(['## Run 1'], 'QA-REPORT.md', { type: 'text/markdown' })]);
    });
    expect(await pickEvidenceFile()).toEqual({ ok: true, file: { name: 'QA-REPORT.md', text: '## Run 1' } });
    expect(accept).toBe('.md,.markdown,.txt,text/markdown,text/plain');
    expect(pickerNote()).toBe('Browser session — this opens the browser’s file picker. The desktop app uses the native dialog.');
  });

  it('names a file it could not read', async () => {
    const broken = new File(['x'], 'notes.md');
    Object.defineProperty(broken, 'text', { value: () => Promise.reject(new Error('gone')) });
    interceptInput((input) => choose(input, [broken]));
    expect(await pickEvidenceFile()).toEqual({ ok: false, cancelled: false, error: 'Could not read notes.md.' });
  });

  it('counts a picker closed without a file as cancelled once the window has its focus back', async () => {
    vi.useFakeTimers();
    interceptInput(() => {});
    const pick = pickEvidenceFile();
    window.dispatchEvent(new Event('focus'));
    vi.advanceTimersByTime(FOCUS_CANCEL_MS);
    vi.useRealTimers();
    expect(await pick).toEqual({ ok: false, cancelled: true });
  });

  it('takes the last path segment on either separator', () => {
    expect([baseName('/work/site/QA-REPORT.md'), baseName('C:\\site\\RELEASE-HANDOFF.md'), baseName('plain.md')]).toEqual([
      'QA-REPORT.md',
      'RELEASE-HANDOFF.md',
      'plain.md',
    ]);
  });
});
