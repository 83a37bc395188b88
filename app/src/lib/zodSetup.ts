// zod probes for eval support once unless told not to, which the page's
// content-security policy reports as a violation. The entry imports this
// module first, so the setting holds before any module builds a schema as it
// loads (the brief model does).
import { z } from 'zod';

z.config({ jitless: true });
