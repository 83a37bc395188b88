// React's own task scheduler, a dependency of react-dom; the tests reach it
// only to wait until it has run what it holds (reactIdle).
declare module 'scheduler' {
  export const unstable_IdlePriority: number;
  export function unstable_scheduleCallback(priority: number, callback: () => void): unknown;
}
