import { useState, type ReactNode } from 'react';
import { ShieldAlert } from 'lucide-react';
import type { RefusedEnv } from '@/lib/env';
import { appWindow, isDesktopShell } from '@/lib/shell';
import { APP_VERSION } from '@/lib/version';
import { Badge } from '@/components/ui/Badge';
import { Button } from '@/components/ui/Button';
import { MONO_LABEL, MONO_NUM, TONE_TEXT } from '@/components/ui/variants';
import { cn } from '@/lib/cn';

export interface BootRefusalProps {
  readonly status: RefusedEnv;
}

interface Fact {
  readonly label: string;
  readonly value: string;
  readonly muted?: boolean;
}

interface StopPageProps {
  readonly badge: string;
  readonly title: string;
  readonly paragraphs: readonly string[];
  readonly facts: readonly Fact[];
  readonly closing: string;
  /** What the person can do from here, under the closing paragraph. */
  readonly action?: ReactNode;
}

const BUILD_FACT: Fact = { label: 'Build', value: `v${APP_VERSION}`, muted: true };

// The full-window page a start that goes no further ends on. It stands
// alone: no provider is mounted above it, so it uses nothing that needs one.
function StopPage({ badge, title, paragraphs, facts, closing, action }: StopPageProps) {
  return (
    <div className="flex min-h-screen items-center justify-center bg-bg px-6 text-fg">
      <main className="flex w-full max-w-[36rem] -translate-y-[4%] flex-col gap-5" aria-labelledby="boot-refusal-title">
        <div className="flex items-center gap-3">
          <ShieldAlert aria-hidden="true" className={cn('size-6', TONE_TEXT.danger)} />
          <Badge tone="danger" variant="outline">
            {badge}
          </Badge>
        </div>
        <h1 id="boot-refusal-title" className="text-2xl leading-tight font-medium text-fg">
          {title}
        </h1>
        <hr className="border-line" />
        <div className="flex flex-col gap-3 text-md text-fg-muted">
          {paragraphs.map((paragraph, index) => (
            <p key={index}>{paragraph}</p>
          ))}
        </div>
        <dl className="grid grid-cols-[max-content_1fr] gap-x-6 gap-y-2">
          {facts.map((fact) => (
            <div key={fact.label} className="contents">
              <dt className={cn(MONO_LABEL, 'text-fg-muted')}>{fact.label}</dt>
              <dd className={cn(MONO_NUM, 'text-sm break-all', fact.muted ? 'text-fg-muted' : 'text-fg')}>
                {fact.value}
              </dd>
            </div>
          ))}
        </dl>
        <p className="text-sm text-fg-muted">{closing}</p>
        {action}
      </main>
    </div>
  );
}

/** The full-window refusal of a misconfigured build. It never prints the key. */
export function BootRefusal({ status }: BootRefusalProps) {
  return (
    <StopPage
      badge="Refused to start"
      title={status.title}
      paragraphs={status.detail.split(/\n\s*\n/).filter((block) => block.trim() !== '')}
      facts={[
        { label: 'Guard', value: status.code },
        ...(status.offender ? [{ label: 'Configured', value: status.offender }] : []),
        { label: 'Fix in', value: 'app/.env.local' },
        BUILD_FACT,
      ]}
      closing="Clearing both variables is always safe: with no credentials the app boots into NO-BACKEND demo mode against an in-memory store."
    />
  );
}

export interface BootFailedProps {
  /** What the start was doing when it stopped. */
  readonly step: string;
  /** Why it stopped: the failed step's own message, or the sentence of a start that ran out of time. */
  readonly reason: string;
}

export const QUIT_LABEL = 'Quit';
export const QUIT_REFUSED_SENTENCE = 'The window did not close by itself: close it with the close button of its title bar.';

/**
 * The desktop window has no menu of its own, so the stop page that asks for
 * a quit offers one. A browser tab is closed by the person: no button there.
 */
function QuitButton() {
  const [refused, setRefused] = useState(false);
  if (!isDesktopShell()) return null;
  // The close settles only when the window stays open.
  const stayed = () => setRefused(true);
  return (
    <div className="flex flex-col items-start gap-2">
      <Button variant="primary" onClick={() => void appWindow.close().then(stayed, stayed)}>
        {QUIT_LABEL}
      </Button>
      {refused && (
        <p role="alert" className="text-sm text-fg-muted">
          {QUIT_REFUSED_SENTENCE}
        </p>
      )}
    </div>
  );
}

/** A well-configured start that failed or never finished, instead of a blank window. */
export function BootFailed({ step, reason }: BootFailedProps) {
  return (
    <StopPage
      badge="Could not start"
      title="Tolvaran Plim did not finish starting"
      paragraphs={[`It stopped while ${step}, so there is no screen to show. Nothing was changed.`]}
      facts={[{ label: 'Step', value: step }, { label: 'Reason', value: reason }, BUILD_FACT]}
      closing="Quit and open the app again. If it stops here again, this build is damaged: report the step and the reason above."
      action={<QuitButton />}
    />
  );
}
