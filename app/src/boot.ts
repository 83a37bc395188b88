import type { QueryClient } from '@tanstack/react-query';
import { createAppRouter, type AppRouter } from '@/router';
import { homeFor } from '@/lib/roles';
import type { AppSession, TolvaranClient } from '@/lib/supabase';

/**
 * Builds the application's router and starts fetching the screen the window
 * opened on, so its chunks load while boot waits for the backend's. The
 * address is resolved as the first load will resolve it (no role known yet,
 * so `/` goes where a cold start goes); a failed fetch is left to that load
 * to meet and report.
 */
export function startFirstScreen(make: () => AppRouter = createAppRouter): AppRouter {
  const router = make();
  // A cold start on / goes where a start without a role goes, whoever turns
  // out to be signed in (the guards still confine the role), even when the
  // session is known by the first load.
  if (router.latestLocation.pathname === '/') router.history.replace(homeFor(null));
  // The address is whatever the window holds, not one of the typed paths.
  router.preloadRoute({ href: router.history.location.href } as never).catch(() => {});
  return router;
}

/**
 * The session to mount with, when the client has it at once: the demo store
 * keeps it in memory, so the first render is already the signed-in screen
 * rather than "Restoring session" and a second render. The hosted client's
 * answer may wait on the network, so it is left to the session provider,
 * whose spinner says what is happening meanwhile (undefined).
 */
export async function sessionAtBoot(client: TolvaranClient): Promise<AppSession | null | undefined> {
  if (client.mode !== 'demo') return undefined;
  return client.auth.getSession().catch(() => undefined);
}

/**
 * Settles the router on the window's address before React's first render,
 * under the role that render will have, and, when that address is the board
 * and the role may read it, reads the board's first answers into the cache:
 * the first commit then draws the matched screen with its cards, instead of
 * an empty router followed by a commit per step of its first load and one
 * per answer. A guard's redirect on the way is loaded too. With the session
 * not known yet (the hosted client) nothing is read ahead: the first paint
 * does not wait on the network. A failure is left for the mounted screen to
 * meet and report.
 *
 * The history is followed from here until the mounted router follows it
 * itself: the answer is the hand-over, to call once the first commit is in.
 * The settled load stays open until a render acknowledges it, and the
 * mounted router does not load the address while one is open, so an address
 * that changed between the two would otherwise be left undrawn under the
 * window's new address.
 */
export async function settleFirstScreen(
  router: AppRouter,
  session: AppSession | null | undefined,
  queryClient: QueryClient,
  client: TolvaranClient,
): Promise<() => void> {
  const role = session?.profile.role ?? null;
  router.update({ ...router.options, context: { ...router.options.context, role } });
  // A listener of its own: the history keeps one entry per listener, and the
  // mounted router subscribes `router.load` itself, which the hand-over
  // would otherwise take away from it.
  const handOver = router.history.subscribe((event) => router.load(event));
  try {
    await router.load();
  } catch {
    // The mounted router shows it.
  }
  // Standing on the board after the guards means the role may read it.
  if (role === null || router.state.location.pathname !== '/pipeline') return handOver;
  await import('@/features/pipeline/boardReads')
    .then((reads) => reads.prepareBoard(queryClient, client, role))
    .catch(() => {});
  return handOver;
}

/** How long the start may take, from the backend's chunk to the first screen settled, before it counts as stalled. */
export const BOOT_LIMIT_MS = 20_000;

/** Why a start went no further: the step it was on and the reason, in words for the stop page. */
export interface BootFailure {
  readonly step: string;
  readonly reason: string;
}

export type BootOutcome<T> = { readonly ok: true; readonly value: T } | { readonly ok: false; readonly failure: BootFailure };

function failureReason(error: unknown): string {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return message.trim() !== '' ? message.trim() : 'The step failed without saying why.';
}

export function stalledSentence(limitMs: number): string {
  return `The start did not finish within ${Math.round(limitMs / 1000)} seconds: a part of the application never arrived.`;
}

/**
 * Runs the start's steps, which name themselves through `step` as they
 * begin, and answers once: with their value, with the step that rejected
 * and its reason, or, when they are still running at the time limit, with
 * the step that stalled. An answer after that is ignored, so the window
 * never changes under the stop page.
 */
export function settleBoot<T>(run: (step: (name: string) => void) => Promise<T>, limitMs: number = BOOT_LIMIT_MS): Promise<BootOutcome<T>> {
  return new Promise((resolve) => {
    let current = 'starting';
    let settled = false;
    const finish = (outcome: BootOutcome<T>) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      resolve(outcome);
    };
    const timer = setTimeout(() => finish({ ok: false, failure: { step: current, reason: stalledSentence(limitMs) } }), limitMs);
    const name = (next: string) => {
      current = next;
    };
    // A step that throws before its first await rejects the same way.
    Promise.resolve()
      .then(() => run(name))
      .then(
        (value) => finish({ ok: true, value }),
        (error: unknown) => finish({ ok: false, failure: { step: current, reason: failureReason(error) } }),
      );
  });
}
