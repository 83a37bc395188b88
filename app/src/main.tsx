// The environment is evaluated first, as its module loads, before anything renders.
import { ENV } from '@/lib/env';
import { loadClient } from '@/lib/supabase/client';
import { bootTheme } from '@/lib/theme';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/index.css';
import type { AppRouter } from '@/router';
import type { AppSession } from '@/lib/supabase';
import type { QueryClient } from '@tanstack/react-query';
import { App, createQueryClient } from './App';
import { sessionAtBoot, settleFirstScreen, startFirstScreen } from './boot';

// The root carries the right palette before the first frame; an inline
// script in the page would be refused by its content-security policy.
bootTheme();

const root = document.getElementById('root');
if (!root) {
  throw new Error('Tolvaran Plim: #root is missing from index.html — the shell cannot mount.');
}

function mount(into: HTMLElement, booted?: { router: AppRouter; session: AppSession | null | undefined; queryClient: QueryClient }) {
  const { router, session, queryClient } = booted ?? {};
  createRoot(into).render(
    <StrictMode>
      <App env={ENV} {...(router ? { router } : {})} {...(session !== undefined ? { session } : {})} {...(queryClient ? { queryClient } : {})} />
    </StrictMode>,
  );
}

// The backend's chunk (demo store or hosted client) loads before the first
// render, so everything below reads the one client synchronously; the first
// screen's own chunks are fetched alongside it rather than after it, and
// the router has settled on it before React draws anything.
if (ENV.mode === 'refused') mount(root);
else {
  const router = startFirstScreen();
  const queryClient = createQueryClient();
  void loadClient(ENV)
    .then(async (client) => {
      const session = await sessionAtBoot(client);
      await settleFirstScreen(router, session, queryClient, client);
      return session;
    })
    .then((session) => mount(root, { router, session, queryClient }));
}
