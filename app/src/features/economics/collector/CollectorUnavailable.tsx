const OPENING = 'Binding a sessions folder needs the desktop app and a signed-in owner —';

const REASONS = {
  browser: 'a browser dev session has no folder picker and no filesystem access at all.',
  demo: 'the demo store has no machine to bind and nowhere real to report to.',
} as const;

export function CollectorUnavailable({ reason }: { reason: keyof typeof REASONS }) {
  return (
    <p className="text-sm text-fg-muted">
      {OPENING} {REASONS[reason]}
    </p>
  );
}
