// The environment is evaluated first, as its module loads, before anything renders.
import { ENV } from '@/lib/env';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { z } from 'zod';
import './styles/index.css';
import { App } from './App';

// zod probes for eval support once unless told not to, which the page's
// content-security policy reports as a violation.
z.config({ jitless: true });

const root = document.getElementById('root');
if (!root) {
  throw new Error('Tolvaran Plim: #root is missing from index.html — the shell cannot mount.');
}

createRoot(root).render(
  <StrictMode>
    <App env={ENV} />
  </StrictMode>,
);
