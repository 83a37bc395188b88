// zod probes for eval support once unless told not to, which the page's
// content-security policy reports as a violation. Modules that build schemas
// take `z` from here, never from 'zod' itself, so the setting holds before
// their first schema (the brief model builds its schemas as it loads). The
// package lists this file under sideEffects, so the bundler keeps the call
// although importers only read `z`.
import { z } from 'zod';

z.config({ jitless: true });

export { z };
