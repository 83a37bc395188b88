// The update feed's address, the same one the native updater is built with.
import { ENV } from '@/lib/env';

export const UPDATE_FEED_PATH = '/storage/v1/object/public/releases/latest.json';

function feedUrlOf(backendUrl: string | null): string | null {
  if (!backendUrl) return null;
  try {
    return new URL(backendUrl).origin + UPDATE_FEED_PATH;
  } catch {
    return null;
  }
}

/** The feed of this build; null for a build without a backend, which has none. */
export const UPDATE_FEED_URL: string | null = feedUrlOf(ENV.mode === 'live' ? ENV.url : null);

/** The host (and port) of a feed address; an unparsable one as it is, none as "—". */
export function feedHost(address: string | null = UPDATE_FEED_URL): string {
  if (address === null) return '—';
  try {
    return new URL(address).host;
  } catch {
    return address;
  }
}
