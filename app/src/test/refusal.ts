// What a data call refused with, for tests that check the refusal itself.
import { DataRefusal, type DataRefusalCode } from '@/lib/data/errors';

export interface CaughtRefusal {
  readonly code: DataRefusalCode;
  readonly message: string;
  readonly hint: string | null;
}

/** The refusal `promise` rejected with; anything else it threw is rethrown, and resolving fails the test. */
export async function caughtRefusal(promise: Promise<unknown>): Promise<CaughtRefusal> {
  try {
    await promise;
  } catch (err) {
    if (err instanceof DataRefusal) return { code: err.refusal, message: err.message, hint: err.hint };
    throw err;
  }
  throw new Error('expected a refusal');
}
