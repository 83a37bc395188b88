// The environment is evaluated first, as its module loads, before anything renders.
import { ENV } from '@/lib/env';
import { loadClient } from '@/lib/supabase/client';
import { bootTheme } from '@/lib/theme';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { flushSync } from 'react-dom';
import './styles/index.css';
import type { AppRouter } from '@/router';
import type { AppSession } from '@/lib/supabase';
import type { QueryClient } from '@tanstack/react-query';
import { App, createQueryClient } from './App';
import { BootFailed } from './components/chrome/BootRefusal';
import { sessionAtBoot, settleBoot, settleFirstScreen, startFirstScreen } from './boot';

// The root carries the right palette before the first frame; an inline
// script in the page would be refused by its content-security policy.
bootTheme();

const root = document.getElementById('root');
if (!root) {
  throw new Error('Tolvaran Plim: #root is missing from index.html — the shell cannot mount.');
}

interface Booted {
  router: AppRouter;
  session: AppSession | null | undefined;
  queryClient: QueryClient;
  /** Stops boot's own following of the address, once the mounted router follows it. */
  handOver: () => void;
}

// The first commit is made at once, in this task, so the mounted router
// already follows the address when boot stops following it: no change of
// address can fall between the two.
function mount(into: HTMLElement, booted?: Booted) {
  const { router, session, queryClient } = booted ?? {};
  const reactRoot = createRoot(into);
  flushSync(() =>
    reactRoot.render(
      <StrictMode>
        <App env={ENV} {...(router ? { router } : {})} {...(session !== undefined ? { session } : {})} {...(queryClient ? { queryClient } : {})} />
      </StrictMode>,
    ),
  );
  booted?.handOver();
}

// The backend's chunk (demo store or hosted client) loads before the first
// render, so everything below reads the one client synchronously; the first
// screen's own chunks are fetched alongside it rather than after it, and
// the router has settled on it before React draws anything. A start that
// fails or never finishes ends on the stop page, never on a blank window.
if (ENV.mode === 'refused') mount(root);
else {
  void settleBoot(async (step) => {
    step('preparing the router');
    const router = startFirstScreen();
    const queryClient = createQueryClient();
    step('loading the backend client');
    const client = await loadClient(ENV);
    step('reading the session');
    const session = await sessionAtBoot(client);
    step('opening the first screen');
    const handOver = await settleFirstScreen(router, session, queryClient, client);
    return { router, session, queryClient, handOver };
  }).then((outcome) => {
    if (outcome.ok) mount(root, outcome.value);
    else
      createRoot(root).render(
        <StrictMode>
          <BootFailed step={outcome.failure.step} reason={outcome.failure.reason} />
        </StrictMode>,
      );
  });
}
