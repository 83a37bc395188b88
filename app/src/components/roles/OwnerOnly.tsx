import type { ReactElement } from 'react';
import { Tooltip } from '@/components/ui/Tooltip';
import { ownerOnlySentence } from '@/lib/roles';

export interface OwnerOnlyProps {
  /** The caller's `can` answer. */
  allowed: boolean;
  /** A noun phrase that can begin a sentence, such as "Editing a cost". */
  what: string;
  /** The control, already disabled by the caller when not allowed. */
  children: ReactElement;
}

/**
 * Shows an owner-only control with its reason. The wrapper exists because a
 * disabled control receives no pointer events, so a tooltip bound to it would
 * never open; its title keeps the reason in a static render too.
 */
export function OwnerOnly({ allowed, what, children }: OwnerOnlyProps) {
  if (allowed) return children;
  const sentence = ownerOnlySentence(what);
  return (
    <Tooltip content={sentence}>
      <span className="inline-flex" title={sentence} tabIndex={0}>
        {children}
      </span>
    </Tooltip>
  );
}
