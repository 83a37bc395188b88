// The brief form's control ids. The lint panel focuses a finding's answer by
// the same rule, so both sides build ids here.

/** "client.entity_name" gives "field-client-entity_name". */
export function fieldDomId(id: string): string {
  return `field-${id.replaceAll('.', '-')}`;
}

/** One control of a multi-control row. */
export function partDomId(id: string, part: string): string {
  return `${fieldDomId(id)}--${part}`;
}
