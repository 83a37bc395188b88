import { counted } from '@/lib/format';

/** "1 brief asset", "3 brief assets", "0 brief assets". */
export function countLabel(count: number, singular: string, plural: string): string {
  return counted(count, singular, plural);
}
