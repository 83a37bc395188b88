// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAutosave, saveLabel, type SaveState } from './autosave';

interface Harness {
  saves: string[];
  states: SaveState[];
  settle: (result: string | Error) => Promise<void>;
}

function harness() {
  const saves: string[] = [];
  const states: SaveState[] = [];
  const pending: { resolve: (v: string) => void; reject: (e: unknown) => void }[] = [];
  const controller = createAutosave<string>({
    delay: 800,
    save: (value) =>
      new Promise<string>((resolve, reject) => {
        saves.push(value);
        pending.push({ resolve, reject });
      }),
    onState: (state) => states.push(state),
    describe: (err) => ({ message: (err as Error).message, conflict: (err as Error).message === 'STALE' }),
  });
  const h: Harness = {
    saves,
    states,
    settle: async (result) => {
      const next = pending.shift();
      if (!next) throw new Error('no save in flight');
      if (result instanceof Error) next.reject(result);
      else next.resolve(result);
      await Promise.resolve();
      await Promise.resolve();
    },
  };
  return { controller, ...h };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('createAutosave', () => {
  it('five changes inside the window make one save of the fifth value', async () => {
    const { controller, saves, states, settle } = harness();
    for (const v of ['a', 'ab', 'abc', 'abcd', 'abcde']) {
      controller.change(v);
      vi.advanceTimersByTime(100);
    }
    expect(saves).toEqual([]);
    vi.advanceTimersByTime(700);
    expect(saves).toEqual(['abcde']);
    expect(states.at(-1)?.status).toBe('saving');
    await settle('2026-08-14T10:05:00.000Z');
    expect(states.at(-1)).toEqual({ status: 'saved', savedAt: '2026-08-14T10:05:00.000Z', error: null, conflict: false });
    expect(controller.pending()).toBe(false);
  });

  it('a change during a save makes exactly one more save once the first settles', async () => {
    const { controller, saves, states, settle } = harness();
    controller.change('one');
    controller.flush();
    controller.change('two');
    controller.change('three');
    vi.advanceTimersByTime(800);
    expect(saves).toEqual(['one']);
    await settle('t1');
    expect(states.map((s) => s.status)).toContain('dirty');
    expect(saves).toEqual(['one', 'three']);
    await settle('t2');
    vi.advanceTimersByTime(2000);
    expect(saves).toEqual(['one', 'three']);
    expect(states.at(-1)?.status).toBe('saved');
  });

  it('a failed value stays pending for retry, keeps savedAt, and a conflict is flagged', async () => {
    const { controller, saves, states, settle } = harness();
    controller.change('x');
    controller.flush();
    await settle('t0');
    controller.change('y');
    controller.flush();
    await settle(new Error('Not allowed.'));
    expect(states.at(-1)).toEqual({ status: 'error', savedAt: 't0', error: 'Not allowed.', conflict: false });
    expect(controller.pending()).toBe(true);
    controller.retry();
    expect(saves).toEqual(['x', 'y', 'y']);
    await settle(new Error('STALE'));
    expect(states.at(-1)).toMatchObject({ status: 'error', conflict: true });
    expect(saveLabel(states.at(-1) as SaveState)).toBe('Not saved — newer version');
  });

  it('a newer value supersedes a failed one', async () => {
    const { controller, saves, settle } = harness();
    controller.change('old');
    controller.flush();
    controller.change('new');
    await settle(new Error('boom'));
    controller.retry();
    expect(saves).toEqual(['old', 'new']);
  });

  it('flush with nothing pending, discard and dispose', async () => {
    const { controller, saves, states, settle } = harness();
    controller.flush();
    controller.retry();
    expect(saves).toEqual([]);
    controller.change('lost');
    controller.discard();
    vi.advanceTimersByTime(2000);
    expect(saves).toEqual([]);
    expect(states.at(-1)?.status).toBe('saved');
    controller.change('gone');
    controller.dispose();
    vi.advanceTimersByTime(2000);
    expect(saves).toEqual([]);
    expect(controller.pending()).toBe(false);
    await expect(settle('x')).rejects.toThrow('no save in flight');
  });
});

describe('saveLabel', () => {
  it.each([
    [{ status: 'idle' }, 'No changes yet'],
    [{ status: 'dirty' }, 'Unsaved changes'],
    [{ status: 'saving' }, 'Saving…'],
    [{ status: 'saved', savedAt: '2026-08-14T09:07:00' }, 'Saved 09:07'],
    [{ status: 'saved', savedAt: 'nonsense' }, 'Saved'],
    [{ status: 'error', conflict: false }, 'Not saved'],
  ] as const)('%j', (partial, label) => {
    expect(saveLabel({ savedAt: null, error: null, conflict: false, ...partial } as SaveState)).toBe(label);
  });
});
