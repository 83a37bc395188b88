// First of all: no module may build a schema before zod is told not to probe for eval.
import './lib/zodSetup';
// The environment is evaluated next, as its module loads, before anything renders.
import { ENV } from '@/lib/env';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/index.css';
import { App } from './App';

const root = document.getElementById('root');
if (!root) {
  throw new Error('Tolvaran Plim: #root is missing from index.html — the shell cannot mount.');
}

createRoot(root).render(
  <StrictMode>
    <App env={ENV} />
  </StrictMode>,
);
