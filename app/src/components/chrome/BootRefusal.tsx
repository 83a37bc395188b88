import { ShieldAlert } from 'lucide-react';
import type { RefusedEnv } from '@/lib/env';
import { APP_VERSION } from '@/lib/version';
import { Badge } from '@/components/ui/Badge';
import { MONO_LABEL, MONO_NUM, TONE_TEXT } from '@/components/ui/variants';
import { cn } from '@/lib/cn';

export interface BootRefusalProps {
  readonly status: RefusedEnv;
}

/**
 * The full-window refusal of a misconfigured build. It stands alone: no
 * provider is mounted above it, so it uses nothing that needs one. It never
 * prints the key.
 */
export function BootRefusal({ status }: BootRefusalProps) {
  const paragraphs = status.detail.split(/\n\s*\n/).filter((block) => block.trim() !== '');
  const facts: readonly { label: string; value: string; muted?: boolean }[] = [
    { label: 'Guard', value: status.code },
    ...(status.offender ? [{ label: 'Configured', value: status.offender }] : []),
    { label: 'Fix in', value: 'app/.env.local' },
    { label: 'Build', value: `v${APP_VERSION}`, muted: true },
  ];

  return (
    <div className="flex min-h-screen items-center justify-center bg-bg px-6 text-fg">
      <main className="flex w-full max-w-[36rem] -translate-y-[4%] flex-col gap-5" aria-labelledby="boot-refusal-title">
        <div className="flex items-center gap-3">
          <ShieldAlert aria-hidden="true" className={cn('size-6', TONE_TEXT.danger)} />
          <Badge tone="danger" variant="outline">
            Refused to start
          </Badge>
        </div>
        <h1 id="boot-refusal-title" className="text-2xl leading-tight font-medium text-fg">
          {status.title}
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
        <p className="text-sm text-fg-muted">
          Clearing both variables is always safe: with no credentials the app boots into NO-BACKEND demo mode against
          an in-memory store.
        </p>
      </main>
    </div>
  );
}
