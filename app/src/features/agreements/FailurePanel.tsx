/** A refused write: the code line when there is one, the message, the hint. */
export function FailurePanel({ failure }: { failure: { code: string | null; message: string; hint: string | null } }) {
  return (
    <div role="alert" className="flex flex-col gap-1 rounded-md border border-danger-text/40 bg-danger-surface p-3 text-sm">
      {failure.code && <p className="font-mono text-xs">{failure.code}</p>}
      <p>{failure.message}</p>
      {failure.hint && <p className="text-fg-muted">{failure.hint}</p>}
    </div>
  );
}
