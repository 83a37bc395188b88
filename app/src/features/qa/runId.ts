// Run ids: the native side keys its registry by them and refuses any other shape.
import { makeRunId } from '@/lib/runs';

export { RUN_ID_RE, isValidRunId } from '@/lib/runs';

/** "qa-", the epoch milliseconds in base 36, "-", and a 12-character random tail. */
export function newRunId(now: number = Date.now()): string {
  return makeRunId('qa', now);
}
