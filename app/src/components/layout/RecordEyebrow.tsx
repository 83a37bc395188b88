import { Fragment, type ReactNode } from 'react';
import { Link } from '@tanstack/react-router';
import { ArrowLeft } from 'lucide-react';
import { cn } from '@/lib/cn';

export type RecordListRoute = '/clients' | '/pipeline' | '/briefs' | '/evidence';

export interface RecordEyebrowProps {
  backTo?: RecordListRoute;
  backLabel?: string;
  clientName?: string | null;
  /** Without an id the client is printed, not linked to nowhere. */
  clientId?: string | null;
  projectName?: string | null;
  projectId?: string | null;
  trailing?: ReactNode;
  className?: string;
}

const TRAIL_LINK = 'hover:text-fg hover:underline hover:underline-offset-2';

/** The record's own context inside the page (not a breadcrumb trail), normally passed as a PageHeader eyebrow. */
export function RecordEyebrow({
  backTo,
  backLabel,
  clientName,
  clientId,
  projectName,
  projectId,
  trailing,
  className,
}: RecordEyebrowProps) {
  const parts: ReactNode[] = [];
  if (backTo !== undefined) {
    parts.push(
      <Link key="back" to={backTo} className="inline-flex items-center gap-1 hover:text-fg">
        <ArrowLeft size={11} strokeWidth={2} aria-hidden="true" />
        {backLabel ?? backTo.slice(1)}
      </Link>,
    );
  }
  if (typeof clientName === 'string' && clientName !== '') {
    parts.push(
      clientId ? (
        <Link key="client" to="/clients/$clientId" params={{ clientId }} dir="auto" className={TRAIL_LINK}>
          {clientName}
        </Link>
      ) : (
        <span key="client" dir="auto">
          {clientName}
        </span>
      ),
    );
  }
  if (typeof projectName === 'string' && projectName !== '') {
    parts.push(
      projectId ? (
        <Link key="project" to="/projects/$projectId" params={{ projectId }} dir="auto" className={TRAIL_LINK}>
          {projectName}
        </Link>
      ) : (
        <span key="project" dir="auto">
          {projectName}
        </span>
      ),
    );
  }
  if (trailing !== undefined && trailing !== null && trailing !== false) parts.push(<Fragment key="trailing">{trailing}</Fragment>);

  // A span, so the trail can sit inside the header's eyebrow paragraph.
  // Each separator travels with the part after it, so where the trail
  // wraps a "·" starts a line and never ends one; a long name still wraps
  // between its words beside it.
  return (
    <span className={cn('flex flex-wrap items-center gap-x-2 gap-y-1', className)}>
      {parts.map((part, i) =>
        i === 0 ? (
          <Fragment key={i}>{part}</Fragment>
        ) : (
          <span key={i} className="inline-flex min-w-0 items-baseline gap-2">
            <span aria-hidden="true" className="text-fg-faint">
              ·
            </span>
            {part}
          </span>
        ),
      )}
    </span>
  );
}
