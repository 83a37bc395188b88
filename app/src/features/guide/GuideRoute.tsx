import { useParams } from '@tanstack/react-router';
import { EmptyState } from '@/components/ui/EmptyState';
import { MONO_LABEL } from '@/components/ui/variants';
import { useRole } from '@/features/auth/session';
import { ReaderLayout } from '@/features/library';
import { cn } from '@/lib/cn';
import type { AppRoleName } from '@/lib/supabase';
import { GUIDE_GROUPS, type GuideSection } from './content';
import { FullGuide } from './FullGuide';
import { GuideMarkdown } from './GuideMarkdown';
import { GuideRail } from './GuideRail';
import { GUIDE_BASE, GUIDE_LEAD_ID, GUIDE_READING_ORDER, guideHref, guideNav, guideSection, roleLandingNote } from './model';

export function GuideHomeView({ role }: { role: AppRoleName | null }) {
  const lead = guideSection(GUIDE_LEAD_ID)!;
  return (
    <div className="flex max-w-[100ch] flex-col gap-8">
      <header className="flex flex-col gap-2">
        <p className={cn(MONO_LABEL, 'text-fg-faint')}>Tolvaran Plim</p>
        <h2 className="text-2xl font-medium text-fg">How to use it</h2>
        <p className="max-w-[72ch] text-fg-muted">
          A short quickstart ships with the app and needs nothing set up: no backend, no network, no repo. The full guide follows below, read
          from the copy of the handbook bundled with this build or from your studio’s clone once you connect it.
        </p>
        <p className="max-w-[72ch] font-medium text-fg">{roleLandingNote(role).sentence}</p>
      </header>
      <GuideMarkdown>{lead.body}</GuideMarkdown>
      {guideNav().map((group) => (
        <section key={group.id} className="flex flex-col gap-3">
          <h3 className={cn(MONO_LABEL, 'flex gap-2 text-fg-muted')}>
            {group.label} <span className="text-fg-faint">{group.sections.length}</span>
          </h3>
          <p className="text-sm text-fg-muted">{group.blurb}</p>
          <ul className="grid grid-cols-1 gap-3 md:grid-cols-3">
            {group.sections.map(({ id, title, blurb, icon: Icon }) => (
              <li key={id}>
                <a href={guideHref(id)} className="flex h-full flex-col gap-1.5 rounded-lg border border-line p-4 hover:bg-bg-hover">
                  <Icon size={18} className="text-fg-faint" />
                  <span className="font-medium text-fg">{title}</span>
                  <span className="text-sm text-fg-muted">{blurb}</span>
                </a>
              </li>
            ))}
          </ul>
        </section>
      ))}
      <FullGuide />
    </div>
  );
}

export function GuideHome() {
  return <GuideHomeView role={useRole()} />;
}

export function GuideSectionView({ section }: { section: GuideSection }) {
  const at = GUIDE_READING_ORDER.findIndex((s) => s.id === section.id);
  const previous = at > 0 ? GUIDE_READING_ORDER[at - 1] : undefined;
  const next = at >= 0 && at < GUIDE_READING_ORDER.length - 1 ? GUIDE_READING_ORDER[at + 1] : undefined;
  const group = GUIDE_GROUPS.find((g) => g.id === section.group);
  return (
    <article className="flex max-w-[100ch] flex-col gap-6">
      <header className="flex flex-col gap-1.5">
        <p className={cn(MONO_LABEL, 'text-fg-faint')}>{group?.label}</p>
        <h2 className="text-2xl font-medium text-fg">{section.title}</h2>
        <p className="text-fg-muted">{section.blurb}</p>
      </header>
      <GuideMarkdown>{section.body}</GuideMarkdown>
      {(previous || next) && (
        <nav aria-label="Keep reading" className="flex flex-col gap-2 border-t border-line pt-4">
          <p className={cn(MONO_LABEL, 'text-fg-faint')}>Keep reading</p>
          <div className="flex justify-between gap-4">
            {previous ? (
              <a href={guideHref(previous.id)} className="text-accent-text hover:underline">
                ← {previous.title}
              </a>
            ) : (
              <span />
            )}
            {next && (
              <a href={guideHref(next.id)} className="text-accent-text hover:underline">
                {next.title} →
              </a>
            )}
          </div>
        </nav>
      )}
    </article>
  );
}

export function GuideRoute() {
  const params = useParams({ strict: false }) as { sectionId?: string };
  const id = params.sectionId ?? null;
  const section = guideSection(id);
  const landing = id === null || id === GUIDE_LEAD_ID;
  return (
    <ReaderLayout scrollKey={id ?? ''} rail={<GuideRail activeId={landing ? GUIDE_LEAD_ID : section?.id ?? null} />}>
      {landing ? (
        <GuideHome />
      ) : section ? (
        <GuideSectionView section={section} />
      ) : (
        <EmptyState
          title="No such section"
          description={
            <>
              This guide has no “{id}” section. Everything it does have is in the rail on the left — or{' '}
              <a href={`#${GUIDE_BASE}`} className="text-accent-text underline">
                start at the beginning
              </a>
              .
            </>
          }
        />
      )}
    </ReaderLayout>
  );
}
