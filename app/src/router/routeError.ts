export const ROUTE_ERROR_TITLE = 'This screen stopped';
export const ROUTE_ERROR_FALLBACK = 'Something on this screen threw while it was drawing. The rest of the app is still running.';

/** What a thrown value says, or the fallback when it says nothing usable. */
export function routeErrorMessage(thrown: unknown): string {
  if (thrown instanceof Error && thrown.message.trim() !== '') return thrown.message;
  if (typeof thrown === 'string' && thrown.trim() !== '') return thrown;
  return ROUTE_ERROR_FALLBACK;
}
