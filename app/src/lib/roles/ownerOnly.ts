/** The reason an owner-only control is disabled, e.g. "Editing a cost is the owner’s. …". */
export function ownerOnlySentence(what: string): string {
  return `${what} is the owner’s. You can read everything on this screen.`;
}
