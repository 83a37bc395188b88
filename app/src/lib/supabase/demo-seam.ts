// Where a demo build gets its backend: the in-memory demo store.
export { createDemoClient } from '@/lib/demo/client';
