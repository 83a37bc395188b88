import { readGate } from '@/components/layout/readGate';
import { useRole } from '@/features/auth/session';
import { HomeView } from './HomeView';
import { useHomeData } from './useHomeData';

export function HomeRoute() {
  const role = useRole();
  const data = useHomeData(role);
  // A partner is confined to the portal and never lands here; an unknown role draws nothing.
  if (role === null || role === 'partner') return null;
  const gate = readGate(data.reads, 'Reading what needs you…');
  if (gate !== null) return gate;
  return (
    <HomeView
      role={role}
      firstName={data.firstName}
      now={data.now}
      needs={{ rows: data.rows, count: data.badge }}
      builds={{
        projects: data.builds,
        days: data.days,
        ...(data.payments ? { payments: data.payments } : {}),
        ...(data.agreements ? { agreements: data.agreements } : {}),
        linkClients: data.linkClients,
      }}
      activity={data.activity}
      {...(data.money ? { money: data.money } : {})}
    />
  );
}
