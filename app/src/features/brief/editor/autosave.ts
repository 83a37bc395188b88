// The debounced save controller behind every autosaving form (the brief
// editor and the knowledge-base editor). A plain object driven by one timer:
// never two saves in flight, the last value typed is the last value written,
// and nothing typed is dropped when a save fails.

export type SaveStatus = 'idle' | 'dirty' | 'saving' | 'saved' | 'error';

export interface SaveState {
  readonly status: SaveStatus;
  /** The store's timestamp of the last successful save; survives a later failure. */
  readonly savedAt: string | null;
  /** On error: the refusal's own sentence. */
  readonly error: string | null;
  /** The failure was a lost race (a stale write). */
  readonly conflict: boolean;
}

export const IDLE_SAVE_STATE: SaveState = { status: 'idle', savedAt: null, error: null, conflict: false };

/** The brief form's quiet time. */
export const AUTOSAVE_MS = 800;

export interface SaveFailure {
  readonly message: string;
  readonly conflict: boolean;
}

export interface AutosaveOptions<T> {
  readonly delay: number;
  /** Performs the write; resolves with the store's `updated_at`. */
  readonly save: (value: T) => Promise<string>;
  readonly onState: (state: SaveState) => void;
  /** Turns a thrown value into a failure; injected, never guessed. */
  readonly describe: (err: unknown) => SaveFailure;
}

export interface AutosaveController<T> {
  change(value: T): void;
  flush(): void;
  retry(): void;
  discard(): void;
  dispose(): void;
  state(): SaveState;
  pending(): boolean;
}

export function createAutosave<T>(options: AutosaveOptions<T>): AutosaveController<T> {
  let state: SaveState = IDLE_SAVE_STATE;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let hasPending = false;
  let pendingValue: T | undefined;
  let inFlight = false;
  // Bumped by discard and dispose: a save settling after them reports nothing.
  let generation = 0;

  const emit = (next: SaveState) => {
    state = next;
    options.onState(next);
  };
  const clearTimer = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };

  const run = () => {
    clearTimer();
    if (inFlight || !hasPending) return;
    const value = pendingValue as T;
    hasPending = false;
    pendingValue = undefined;
    inFlight = true;
    const mine = generation;
    emit({ ...state, status: 'saving', error: null, conflict: false });
    options.save(value).then(
      (savedAt) => {
        inFlight = false;
        if (mine !== generation) return;
        if (hasPending) {
          emit({ ...state, status: 'dirty', savedAt });
          run();
        } else {
          emit({ status: 'saved', savedAt, error: null, conflict: false });
        }
      },
      (err: unknown) => {
        inFlight = false;
        if (mine !== generation) return;
        const failure = options.describe(err);
        if (!hasPending) {
          hasPending = true;
          pendingValue = value;
        }
        emit({ ...state, status: 'error', error: failure.message, conflict: failure.conflict });
      },
    );
  };

  return {
    change(value) {
      hasPending = true;
      pendingValue = value;
      if (!inFlight) emit({ ...state, status: 'dirty' });
      clearTimer();
      timer = setTimeout(run, options.delay);
    },
    flush() {
      if (hasPending) run();
      else clearTimer();
    },
    retry() {
      if (hasPending) run();
    },
    discard() {
      clearTimer();
      hasPending = false;
      pendingValue = undefined;
      generation += 1;
      emit({ ...state, status: 'saved', error: null, conflict: false });
    },
    dispose() {
      clearTimer();
      hasPending = false;
      pendingValue = undefined;
    },
    state: () => state,
    pending: () => hasPending || inFlight,
  };
}

/** Hours and minutes on a 24-hour clock; empty for an absent or invalid timestamp. */
export function clockTime(iso: string | null | undefined, locale = 'en-GB'): string {
  if (!iso) return '';
  const at = new Date(iso);
  if (Number.isNaN(at.getTime())) return '';
  return at.toLocaleTimeString(locale, { hour: '2-digit', minute: '2-digit', hour12: false });
}

export function saveLabel(state: SaveState): string {
  switch (state.status) {
    case 'idle':
      return 'No changes yet';
    case 'dirty':
      return 'Unsaved changes';
    case 'saving':
      return 'Saving…';
    case 'saved': {
      const time = clockTime(state.savedAt);
      return time === '' ? 'Saved' : `Saved ${time}`;
    }
    case 'error':
      return state.conflict ? 'Not saved — newer version' : 'Not saved';
  }
}
