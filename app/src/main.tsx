// The environment is evaluated first, as its module loads, before anything renders.
import { ENV } from '@/lib/env';
import { loadClient } from '@/lib/supabase/client';
import { bootTheme } from '@/lib/theme';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/index.css';
import type { AppRouter } from '@/router';
import type { AppSession } from '@/lib/supabase';
import { App } from './App';
import { sessionAtBoot, startFirstScreen } from './boot';

// The root carries the right palette before the first frame; an inline
// script in the page would be refused by its content-security policy.
bootTheme();

const root = document.getElementById('root');
if (!root) {
  throw new Error('Tolvaran Plim: #root is missing from index.html — the shell cannot mount.');
}

function mount(into: HTMLElement, router?: AppRouter, session?: AppSession | null) {
  createRoot(into).render(
    <StrictMode>
      <App env={ENV} {...(router ? { router } : {})} {...(session !== undefined ? { session } : {})} />
    </StrictMode>,
  );
}

// The backend's chunk (demo store or hosted client) loads before the first
// render, so everything below reads the one client synchronously; the first
// screen's own chunks are fetched alongside it rather than after it.
if (ENV.mode === 'refused') mount(root);
else {
  const router = startFirstScreen();
  void loadClient(ENV)
    .then(async (client) => ({ client, session: await sessionAtBoot(client) }))
    .then(({ session }) => mount(root, router, session));
}
