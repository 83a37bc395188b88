import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { BriefPack } from '@/lib/brief';
import type { TolvaranClient } from '@/lib/supabase';
import { installFakeShell, removeFakeShell, type ShellAnswer } from '@/test/fakeShell';
import { useExportRun } from './useExportRun';

const pack = {
  markdown: '# Brief\n',
  manifest: [{ relPath: 'BRIEF.md', kind: 'brief-md' }],
  attachments: [],
} as unknown as BriefPack;
const client = { mode: 'demo' } as unknown as TolvaranClient;

const picked = { id: 'pick-3f9a', path: '/home/casey/kettle-and-crumb' };
const answer =
  (pick: unknown): ShellAnswer =>
  ({ command }) => {
    if (command === 'plugin:dialog|open') return { ok: true, value: pick };
    if (command === 'export_brief_pack') return { ok: true, value: { destDir: picked.path, written: ['BRIEF.md'], bytes: 8 } };
    return undefined;
  };

async function runExport() {
  const { result } = renderHook(() => useExportRun(client, [], pack));
  act(() => result.current.open());
  await act(() => result.current.run());
  return result;
}

describe('the export run', () => {
  afterEach(removeFakeShell);

  it('names the destination by the folder pick id, never by its path', async () => {
    const shell = installFakeShell(answer(picked));
    const result = await runExport();
    expect(result.current.phase).toBe('done');
    expect(result.current.summary?.destDir).toBe(picked.path);
    const [pick, sent] = shell.calls.filter((c) => !c.command.startsWith('plugin:store|'));
    expect(pick).toEqual({
      command: 'plugin:dialog|open',
      args: {
        directory: true,
        multiple: false,
        pickId: true,
        pickFor: 'export_brief_pack',
        title: 'Where does this project repo live?',
      },
    });
    expect(sent.command).toBe('export_brief_pack');
    expect(sent.args.destDir).toBe('pick-3f9a');
  });

  it('shows the shell\'s refusal of a folder it never writes into, and writes nothing', async () => {
    const sentence =
      'This app does not write into /home/casey/.config: it is in your configuration folder /home/casey/.config, where programs keep their settings and what starts at login. Choose the project\'s own folder instead.';
    const shell = installFakeShell(({ command }) =>
      command === 'plugin:dialog|open' ? { ok: false, error: sentence } : undefined,
    );
    const result = await runExport();
    expect(result.current.phase).toBe('failed');
    expect(result.current.error).toEqual({ code: 'DEST_REFUSED', message: sentence });
    expect(shell.commands()).not.toContain('export_brief_pack');
  });

  it('writes nothing when the folder dialog is dismissed', async () => {
    const shell = installFakeShell(answer(null));
    const result = await runExport();
    expect(result.current.phase).toBe('review');
    expect(shell.commands()).not.toContain('export_brief_pack');
  });
});
