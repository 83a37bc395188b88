// The bump an amendment earns, judged against the questionnaire's table; apart
// from the version arithmetic, so that ordering versions needs no table.
import { findField } from './spec';
import type { AmendmentBump } from './types';
import { nextVersion } from './version';

/** Major when any changed row is a shape field; unknown ids count as not shape. */
export function bumpForChanges(changedFieldIds: readonly string[]): AmendmentBump {
  return changedFieldIds.some((id) => findField(id)?.shapeField === true) ? 'major' : 'minor';
}

export function nextVersionForChanges(
  current: string,
  changedFieldIds: readonly string[],
): { readonly version: string; readonly bump: AmendmentBump } {
  const bump = bumpForChanges(changedFieldIds);
  return { version: nextVersion(current, bump), bump };
}
