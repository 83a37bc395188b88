import type { ReactNode } from 'react';
import { TriangleAlert } from 'lucide-react';
import { Button } from '@/components/ui/Button';
import { EmptyState } from '@/components/ui/EmptyState';
import { Spinner } from '@/components/ui/Spinner';

/** The fields of a server-state query the read gate looks at. */
export interface ReadState {
  isPending: boolean;
  isError: boolean;
  error: unknown;
  refetch?: () => unknown;
}

export const READ_FAILURE_TITLE = 'That could not be read';
export const READ_FAILURE_FALLBACK =
  'The request did not come back. It may be the connection, or the row may not be yours to read.';

/** The sentence a failed read shows: the error's own when it has one. */
export function readFailureSentence(cause: unknown): string {
  if (cause instanceof Error && cause.message.trim() !== '') return cause.message;
  return READ_FAILURE_FALLBACK;
}

/**
 * What stands in for a screen until its reads have arrived: the failure
 * panel when any read failed (error wins over pending: a spinner beside a
 * dead request would say the opposite of the truth), the reading line while
 * any is pending, otherwise null and the screen draws. A failed read never
 * falls through to the screen's own empty state.
 */
export function readGate(
  queries: readonly ReadState[],
  reading: string,
  options: { enabled?: boolean } = {},
): ReactNode | null {
  // A query that is not enabled yet stays pending for ever; it must not hang the screen.
  if (options.enabled === false) return null;
  const failed = queries.find((q) => q.isError);
  if (failed) {
    const retry = () => {
      // Every failed read, not only the first: a retry that fixed one of three would land back here.
      for (const q of queries) if (q.isError) void q.refetch?.();
    };
    return (
      <EmptyState
        size="md"
        icon={TriangleAlert}
        title={READ_FAILURE_TITLE}
        description={readFailureSentence(failed.error)}
        action={
          failed.refetch ? (
            <Button size="sm" variant="secondary" onClick={retry}>
              Retry
            </Button>
          ) : undefined
        }
      />
    );
  }
  if (queries.some((q) => q.isPending)) {
    return (
      <div className="flex items-center gap-3 text-fg-muted">
        <Spinner size={14} />
        {reading}
      </div>
    );
  }
  return null;
}
