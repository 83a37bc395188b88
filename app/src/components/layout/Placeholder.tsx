import type { ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { Badge } from '@/components/ui/Badge';
import { Card } from '@/components/ui/Card';
import { EmptyState } from '@/components/ui/EmptyState';
import type { IconSource } from '@/components/ui/icon';
import { SectionHeading } from '@/components/ui/SectionHeading';
import { PAGE_STACK } from '@/components/ui/variants';

export interface PlaceholderProps {
  /** The mono-caps section heading. */
  heading: string;
  /** Shown as an outline badge beside the heading. */
  owner?: string;
  icon?: IconSource;
  title: string;
  description?: ReactNode;
  /** A line of context in faint text. */
  context?: ReactNode;
  className?: string;
}

/** A screen that has only something to say: a heading over an empty state. */
export function Placeholder({ heading, owner, icon, title, description, context, className }: PlaceholderProps) {
  return (
    <div className={cn(PAGE_STACK, 'max-w-3xl', className)}>
      <SectionHeading meta={owner !== undefined ? <Badge variant="outline">{owner}</Badge> : undefined}>
        {heading}
      </SectionHeading>
      <Card padding="none">
        <EmptyState icon={icon} title={title} description={description} />
      </Card>
      {context !== undefined && <p className="text-fg-faint">{context}</p>}
    </div>
  );
}
