// First of all: no module may build a schema before zod is told not to probe for eval.
import './lib/zodSetup';
// The environment is evaluated next, as its module loads, before anything renders.
import { ENV } from '@/lib/env';
import { bootTheme } from '@/lib/theme';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/index.css';
import { App } from './App';

// The root carries the right palette before the first frame; an inline
// script in the page would be refused by its content-security policy.
bootTheme();

const root = document.getElementById('root');
if (!root) {
  throw new Error('Tolvaran Plim: #root is missing from index.html — the shell cannot mount.');
}

createRoot(root).render(
  <StrictMode>
    <App env={ENV} />
  </StrictMode>,
);
