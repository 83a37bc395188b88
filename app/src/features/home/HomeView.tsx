import { PageHeader } from '@/components/layout/PageHeader';
import { PAGE_STACK } from '@/components/ui/variants';
import { greetingFor } from '@/features/pipeline/board';
import type { ActivityItem } from '@/lib/data';
import { houseDateline } from '@/lib/format';
import type { AppRoleName, PaymentRow, ProjectRow } from '@/lib/supabase';
import { ActivityPanel } from './ActivityPanel';
import { MyBuildsPanel } from './MyBuildsPanel';
import type { AgreementChip } from '@/features/pipeline/board';
import { MoneyStrip } from './MoneyStrip';
import type { HomeMoney } from './money';
import type { NeedsRow } from './needs';
import { NeedsAttentionPanel } from './NeedsAttentionPanel';

export const ROLE_EYEBROW: Readonly<Record<AppRoleName, string>> = {
  owner: 'The studio',
  cm: 'Your clients',
  dev: 'Your builds',
  qa: 'Your queue',
  release_manager: 'Your releases',
  contractor: 'Your builds',
  partner: 'Your projects',
};

export const NO_BUILDS_SENTENCE: Readonly<Record<AppRoleName, string>> = {
  owner: 'Nothing is on the board. Create a project and it appears here.',
  cm: 'No build names you as its Client Manager and none is sitting at Brief.',
  dev: 'No build names you as its developer and none is between Planning and QA review.',
  qa: 'No build is at QA review. A submission lands here the moment one arrives.',
  release_manager: 'No build is at Release. A handoff pack lands here when a developer submits one.',
  contractor: 'No build is at Build or Developer testing with your name on it.',
  partner: 'The portal is your window.',
};

/** "Good morning, Maya." — the greeting and a full stop alone when there is no first name. */
export function hubTitle(now: Date, firstName: string): string {
  return firstName === '' ? `${greetingFor(now)}.` : `${greetingFor(now)}, ${firstName}.`;
}

/** "1 thing wants you today. …" / "3 things want you today. …" */
export function needsSentence(count: number): string {
  const one = count === 1;
  return `${count}${one ? ' thing' : ' things'} ${one ? 'wants' : 'want'} you today. Every row below opens the screen that resolves it.`;
}

export interface HomeViewProps {
  role: AppRoleName;
  firstName: string;
  now: Date;
  needs: { rows: readonly NeedsRow[]; count: number };
  builds: {
    projects: readonly ProjectRow[];
    days: ReadonlyMap<string, number>;
    payments?: ReadonlyMap<string, readonly PaymentRow[]>;
    agreements?: ReadonlyMap<string, AgreementChip>;
    linkClients?: boolean;
  };
  activity: readonly ActivityItem[];
  /** The books, for the two roles that hold them; pending while their reads are in flight. */
  money?: HomeMoney & { pending?: boolean };
}

export function HomeView({ role, firstName, now, needs, builds, activity, money }: HomeViewProps) {
  return (
    <div className={PAGE_STACK}>
      <PageHeader
        eyebrow={`${ROLE_EYEBROW[role]} · ${houseDateline(now)}`}
        title={hubTitle(now, firstName)}
        {...(needs.rows.length > 0 ? { description: needsSentence(needs.count) } : {})}
        {...(money ? { stats: <MoneyStrip {...money} /> } : {})}
      />
      <NeedsAttentionPanel rows={needs.rows} count={needs.count} />
      <MyBuildsPanel
        projects={builds.projects}
        days={builds.days}
        {...(builds.payments ? { payments: builds.payments } : {})}
        {...(builds.agreements ? { agreements: builds.agreements } : {})}
        linkClients={builds.linkClients ?? false}
        emptyDescription={NO_BUILDS_SENTENCE[role]}
      />
      <ActivityPanel items={activity} now={now} />
    </div>
  );
}
