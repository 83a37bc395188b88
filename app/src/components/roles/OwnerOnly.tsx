import type { ReactElement } from 'react';
import { DisabledReason } from '@/components/ui/Tooltip';
import { ownerOnlySentence } from '@/lib/roles';

export interface OwnerOnlyProps {
  /** The caller's `can` answer. */
  allowed: boolean;
  /** A noun phrase that can begin a sentence, such as "Editing a cost". */
  what: string;
  /** The control, already disabled by the caller when not allowed. */
  children: ReactElement;
}

/** Shows an owner-only control with its reason. */
export function OwnerOnly({ allowed, what, children }: OwnerOnlyProps) {
  if (allowed) return children;
  return <DisabledReason reason={ownerOnlySentence(what)}>{children}</DisabledReason>;
}
