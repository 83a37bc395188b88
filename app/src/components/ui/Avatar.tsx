import { cn } from '@/lib/cn';
import { AVATAR_HUES, hueIndex, initialsOf } from './avatarHue';
import { MONO_NUM } from './variants';

export { hashId, hueIndex, initialsOf } from './avatarHue';

export type AvatarSize = 'xs' | 'sm' | 'md';

const BUBBLE: Record<AvatarSize, string> = {
  xs: 'size-5 text-xs',
  sm: 'size-6 text-xs',
  md: 'size-8 text-base',
};

const BUBBLE_BASE = 'inline-flex shrink-0 select-none items-center justify-center rounded-pill font-medium uppercase';

export interface AvatarProps {
  /** None for a deleted actor or an unnamed counterparty. */
  name: string | null | undefined;
  id?: string | null;
  size?: AvatarSize;
  /** Hidden from assistive technology entirely (the name is said elsewhere). */
  silent?: boolean;
  /** The tooltip, when it should say more than the name. */
  title?: string;
  className?: string;
}

const UNKNOWN = 'Unknown person';

/** A person as initials on a hue derived from their id. There are no images. */
export function Avatar({ name, id, size = 'sm', silent = false, title, className }: AvatarProps) {
  const hue = AVATAR_HUES[hueIndex(id ?? name ?? '')];
  const named = typeof name === 'string' && name !== '';
  return (
    <span
      title={title ?? (named ? name : undefined)}
      aria-hidden={silent ? true : undefined}
      className={cn(MONO_NUM, BUBBLE_BASE, BUBBLE[size], hue, className)}
    >
      <span aria-hidden="true">{initialsOf(name)}</span>
      {!silent && <span className="sr-only">{named ? name : UNKNOWN}</span>}
    </span>
  );
}

export interface AvatarStackProps {
  /** In display order; nothing is sorted. */
  people: { id: string; name: string | null | undefined }[];
  max?: number;
  size?: AvatarSize;
  label: string;
  className?: string;
}

export function AvatarStack({ people, max = 3, size = 'sm', label, className }: AvatarStackProps) {
  if (people.length === 0) return null;
  const shown = people.slice(0, max);
  const rest = people.length - shown.length;
  const names = people.map((p) => (typeof p.name === 'string' && p.name !== '' ? p.name : UNKNOWN)).join(', ');
  return (
    <span role="group" aria-label={`${label}: ${names}`} className={cn('inline-flex items-center gap-0.5', className)}>
      {shown.map((person) => (
        <Avatar
          key={person.id}
          id={person.id}
          name={person.name}
          size={size}
          silent
          // Side by side, each ringed in the card's ground: an overlap would cover the initials of the one beneath.
          className="ring-2 ring-card"
        />
      ))}
      {rest > 0 && (
        <span
          aria-hidden="true"
          className={cn(MONO_NUM, BUBBLE_BASE, BUBBLE[size], 'bg-neutral-surface text-fg-muted ring-2 ring-card')}
        >
          +{rest}
        </span>
      )}
    </span>
  );
}
