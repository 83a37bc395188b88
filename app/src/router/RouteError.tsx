import { useRouter, type ErrorComponentProps } from '@tanstack/react-router';
import { TriangleAlert } from 'lucide-react';
import { Panel } from '@/components/layout/Panel';
import { Button } from '@/components/ui/Button';
import { MONO_LABEL } from '@/components/ui/variants';
import { ROUTE_ERROR_FALLBACK, ROUTE_ERROR_TITLE, routeErrorMessage } from './routeError';

export { ROUTE_ERROR_FALLBACK, ROUTE_ERROR_TITLE, routeErrorMessage } from './routeError';

/**
 * The application's one error boundary, drawn where the failed screen would
 * be, so the rail and the top bar stay usable.
 */
export function RouteError({ error, reset }: ErrorComponentProps) {
  const router = useRouter();
  const stack = import.meta.env.DEV && error instanceof Error ? error.stack : undefined;

  return (
    <Panel
      id="route-error"
      tone="quiet"
      padding="lg"
      title={ROUTE_ERROR_TITLE}
      meta={
        <span className="inline-flex items-center gap-1.5">
          <TriangleAlert aria-hidden size={13} className="text-warn-text" />
          <span className={MONO_LABEL}>Recoverable</span>
        </span>
      }
    >
      <div className="flex flex-col gap-4">
        <p className="text-fg-muted">
          {ROUTE_ERROR_FALLBACK} Nothing has been lost — no write is in flight, and going somewhere else is safe.
        </p>
        <div className="rounded-md border border-line bg-sunken px-3 py-2 font-mono text-sm break-words text-fg">
          {routeErrorMessage(error)}
        </div>
        {stack ? (
          <pre className="max-h-48 overflow-auto rounded-md border border-line bg-sunken px-3 py-2 font-mono text-xs text-fg-muted">
            {stack}
          </pre>
        ) : null}
        <div className="flex flex-wrap gap-2">
          <Button
            variant="primary"
            size="sm"
            onClick={() => {
              void router.invalidate();
              void router.navigate({ to: '/pipeline' });
            }}
          >
            Back to Pipeline
          </Button>
          <Button
            variant="secondary"
            size="sm"
            onClick={() => {
              reset();
              void router.invalidate();
            }}
          >
            Try again
          </Button>
          <Button variant="ghost" size="sm" onClick={() => window.location.reload()}>
            Reload
          </Button>
        </div>
      </div>
    </Panel>
  );
}
