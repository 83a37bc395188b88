import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell, removeFakeShell } from '@/test/fakeShell';
import { QA_NOT_IN_SHELL, QaBridgeError, listenQaLines, qaReadReportOptional, qaStart, toQaError } from './bridge';
import { getBoundPath, pickProjectFolder, qaPathKey, setBoundPath } from './path';
import { foldQa, initialQaState, statusEvent } from './reduce';
import { isValidRunId, newRunId } from './runId';

afterEach(removeFakeShell);

async function rejection(p: Promise<unknown>): Promise<{ code: string; message: string }> {
  try {
    await p;
  } catch (e) {
    if (e instanceof QaBridgeError) return { code: e.code, message: e.message };
    throw e;
  }
  throw new Error('resolved');
}

describe('QA bridge', () => {
  it('normalises every rejection into the family', () => {
    expect(toQaError({ code: 'RUN_NOT_FOUND', message: 'No QA run "x" exists in this app session.' })).toEqual({
      code: 'RUN_NOT_FOUND',
      message: 'No QA run "x" exists in this app session.',
    });
    expect(toQaError({ code: 'REPORT_MISSING', message: 7 })).toEqual({ code: 'REPORT_MISSING', message: 'REPORT_MISSING' });
    const prefix = 'The QA runner failed before it could say why: ';
    expect(toQaError(new Error('socket closed')).message).toBe(`${prefix}socket closed`);
    expect(toQaError('refused by the shell')).toEqual({ code: 'STORE_UNREADABLE', message: `${prefix}refused by the shell` });
    expect(toQaError({ code: 'GIT_BUSY' }).message).toBe(`${prefix}{"code":"GIT_BUSY"}`);
  });

  it('refuses outside the shell and before the call for an unusable run id', async () => {
    expect(await rejection(qaStart('/work/site', 'qa-1'))).toEqual(QA_NOT_IN_SHELL);
    expect(QA_NOT_IN_SHELL.message.startsWith('The QA runner needs the desktop app. This is a browser dev session, which cannot spawn a headless Claude at all')).toBe(true);
    const unlisten = await listenQaLines('qa-1', () => {});
    unlisten();
    const shell = installFakeShell();
    expect(await rejection(qaStart('/work/site', 'bad id'))).toEqual({ code: 'INVALID_RUN_ID', message: 'Run id "bad id" is not usable.' });
    expect(shell.calls).toEqual([]);
  });

  it('reads a missing report as null and throws every other refusal', async () => {
    let code = 'REPORT_MISSING';
    installFakeShell(() => ({ ok: false, error: { code, message: `${code} sentence` } }));
    expect(await qaReadReportOptional('/work/site')).toBeNull();
    code = 'REPORT_TOO_LARGE';
    expect(await rejection(qaReadReportOptional('/work/site'))).toEqual({ code, message: 'REPORT_TOO_LARGE sentence' });
  });

  it('delivers a run’s lines until unsubscribed, and unsubscribing twice is safe', async () => {
    const shell = installFakeShell();
    const got: string[] = [];
    const unlisten = await listenQaLines('qa-7', (l) => got.push(l.text));
    shell.emit('qa://qa-7', { seq: 1, stream: 'stdout', text: 'one' });
    shell.emit('qa://qa-8', { seq: 1, stream: 'stdout', text: 'other run' });
    unlisten();
    unlisten();
    shell.emit('qa://qa-7', { seq: 2, stream: 'stdout', text: 'two' });
    expect(got).toEqual(['one']);
  });
});

describe('run ids and the folder binding', () => {
  it('makes ids the native rule accepts', () => {
    const id = newRunId(1_700_000_000_000);
    expect(id).toMatch(/^qa-[0-9a-z]+-[0-9a-f]{12}$/);
    expect(id.startsWith(`qa-${(1_700_000_000_000).toString(36)}-`)).toBe(true);
    expect([isValidRunId(id), isValidRunId(''), isValidRunId('a'.repeat(64)), isValidRunId('a'.repeat(65)), isValidRunId('a/b')]).toEqual([
      true,
      false,
      true,
      false,
      false,
    ]);
  });

  it('keeps one path per project in the machine settings', async () => {
    const shell = installFakeShell();
    expect(qaPathKey('p1')).toBe('qa_project_path:p1');
    await setBoundPath('p1', '/work/olive');
    expect(shell.stored).toEqual({ 'qa_project_path:p1': '/work/olive' });
    expect([await getBoundPath('p1'), await getBoundPath('p2')]).toEqual(['/work/olive', null]);
  });

  it('answers a folder, a cancel or a sentence from the picker', async () => {
    expect(await pickProjectFolder()).toEqual({ ok: false, cancelled: false, error: 'The folder picker is only available in the packaged desktop app.' });
    let answer: unknown = { ok: true, value: '/work/olive' };
    const shell = installFakeShell(() => answer as never);
    expect(await pickProjectFolder()).toEqual({ ok: true, path: '/work/olive' });
    expect(shell.calls[0]).toEqual({
      command: 'plugin:dialog|open',
      args: { directory: true, multiple: false, title: 'Choose the project working copy to QA' },
    });
    answer = { ok: true, value: null };
    expect(await pickProjectFolder()).toEqual({ ok: false, cancelled: true });
    answer = { ok: false, error: 'no portal' };
    expect(await pickProjectFolder()).toEqual({ ok: false, cancelled: false, error: 'Could not open the folder picker: no portal' });
    answer = { ok: false, error: {} };
    expect(await pickProjectFolder()).toEqual({ ok: false, cancelled: false, error: 'Could not open the folder picker.' });
  });
});

describe('wire to machine', () => {
  it('ends a run from the poll only on exit or failure', () => {
    expect(statusEvent({ kind: 'exited', code: 3 }, 5)).toEqual({ type: 'exit', at: 5, code: 3 });
    expect(statusEvent({ kind: 'failed', code: 'BinNotFound', message: 'x' }, 5)).toEqual({ type: 'exit', at: 5, code: null });
    expect(statusEvent({ kind: 'aborted', reason: 'timeout' }, 5)).toBeNull();
    expect(statusEvent({ kind: 'running' }, 5)).toBeNull();
  });

  it('folds events and collects the effects in order', () => {
    const folded = foldQa(initialQaState, [
      { type: 'beginPreflight' },
      { type: 'start', at: 100 },
      { type: 'exit', at: 200, code: 0 },
      { type: 'reportStat', at: 300, mtimeMs: 150 },
    ]);
    expect(folded).toEqual({ state: { kind: 'report_ready', startedAt: 100, mtimeMs: 150 }, effects: ['statReport'] });
  });
});
