/** "1 brief asset", "3 brief assets", "0 brief assets". */
export function countLabel(count: number, singular: string, plural: string): string {
  return `${count} ${count === 1 ? singular : plural}`;
}
