import { cn } from '@/lib/cn';

/**
 * A typed value shown on one line where it has no room to grow (a table cell,
 * a chip, a rail): cut with an ellipsis, the whole text in the tooltip.
 */
export function TruncatedText({ text, className }: { text: string; className?: string }) {
  return (
    <span className={cn('block min-w-0 max-w-full truncate', className)} title={text}>
      {text}
    </span>
  );
}
