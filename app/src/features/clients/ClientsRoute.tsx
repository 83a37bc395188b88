import { useParams } from '@tanstack/react-router';
import { ClientDetailRoute } from './ClientDetail';
import { ClientsListRoute } from './ClientsList';

/** Both client addresses: the list without a client id, one client's screen with it. */
export function ClientsRoute() {
  const { clientId } = useParams({ strict: false }) as { clientId?: string };
  return clientId ? <ClientDetailRoute /> : <ClientsListRoute />;
}
