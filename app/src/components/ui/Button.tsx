import type { ComponentPropsWithRef, ReactNode } from 'react';
import { cn } from '@/lib/cn';
import { renderIcon, type IconSource } from './icon';
import { Spinner } from './Spinner';
import { CONTROL_HEIGHT, CONTROL_PADDING, TRANSITION, type Size } from './variants';

export type ButtonVariant = 'primary' | 'accent' | 'secondary' | 'ghost' | 'danger';

/** The skin of each button variant at rest, on hover and when pressed. */
export const VARIANT: Record<ButtonVariant, string> = {
  primary: 'border-transparent bg-fill text-fg-inverted hover:bg-fill-hover active:bg-fill-active',
  accent:
    'border-transparent bg-accent text-fg-on-accent hover:bg-accent-fill-hover active:bg-accent-fill-active',
  secondary: 'border-line-control bg-transparent text-fg hover:bg-bg-hover active:bg-bg-active',
  ghost: 'border-transparent bg-transparent text-fg-muted hover:bg-bg-hover hover:text-fg active:bg-bg-active',
  // No solid red: type on the raw danger hue fails contrast at 13 px.
  danger:
    'border-danger-text/40 bg-danger-surface text-danger-text hover:border-danger-text/60 hover:bg-danger-surface-hover active:bg-danger-surface',
};

/** The one disabled look of the library; the hover colours repeat it so nothing lights up. */
export const DISABLED_SKIN =
  'cursor-not-allowed shadow-none border-line bg-transparent text-fg-faint hover:border-line hover:bg-transparent hover:text-fg-faint active:bg-transparent';

const BUTTON_ICON_SIZE: Record<Size, number> = { sm: 14, md: 14, lg: 16 };

export interface ButtonProps extends Omit<ComponentPropsWithRef<'button'>, 'children'> {
  variant?: ButtonVariant;
  size?: Size;
  loading?: boolean;
  iconStart?: IconSource;
  iconEnd?: IconSource;
  fullWidth?: boolean;
  children?: ReactNode;
}

function skin(variant: ButtonVariant, disabled: boolean, loading: boolean): string {
  if (loading) return cn(VARIANT[variant], 'cursor-progress');
  return disabled ? cn(VARIANT[variant], DISABLED_SKIN) : VARIANT[variant];
}

export function Button({
  variant = 'secondary',
  size = 'md',
  loading = false,
  iconStart,
  iconEnd,
  fullWidth = false,
  disabled = false,
  type = 'button',
  className,
  children,
  ...rest
}: ButtonProps) {
  const iconSize = BUTTON_ICON_SIZE[size];
  return (
    <button
      {...rest}
      type={type}
      disabled={disabled || loading}
      aria-busy={loading || undefined}
      // What Enter in a dialog's one-line field presses (see Dialog).
      data-primary={variant === 'primary' ? '' : undefined}
      className={cn(
        'inline-flex shrink-0 select-none items-center justify-center gap-2 whitespace-nowrap rounded-pill border font-body text-base font-medium',
        CONTROL_HEIGHT[size],
        CONTROL_PADDING[size],
        TRANSITION,
        skin(variant, disabled, loading),
        fullWidth && 'w-full',
        className,
      )}
    >
      {loading ? <Spinner size={iconSize} /> : iconStart && renderIcon(iconStart, iconSize, 1.75)}
      {children}
      {iconEnd && renderIcon(iconEnd, iconSize, 1.75)}
    </button>
  );
}

const ICON_BOX: Record<Size, string> = { sm: 'size-8', md: 'size-9', lg: 'size-10' };
const ICON_GLYPH: Record<Size, number> = { sm: 14, md: 16, lg: 18 };

export interface IconButtonProps extends Omit<ComponentPropsWithRef<'button'>, 'children'> {
  /** The accessible name, and the native tooltip unless hideTitle. */
  label: string;
  icon: IconSource;
  variant?: ButtonVariant;
  size?: Size;
  loading?: boolean;
  /** For a button already wrapped in a Tooltip. */
  hideTitle?: boolean;
}

export function IconButton({
  label,
  icon,
  variant = 'ghost',
  size = 'md',
  loading = false,
  hideTitle = false,
  disabled = false,
  type = 'button',
  className,
  ...rest
}: IconButtonProps) {
  const glyph = ICON_GLYPH[size];
  return (
    <button
      title={hideTitle ? undefined : label}
      {...rest}
      type={type}
      aria-label={label}
      disabled={disabled || loading}
      aria-busy={loading || undefined}
      // What Enter in a dialog's one-line field presses (see Dialog).
      data-primary={variant === 'primary' ? '' : undefined}
      className={cn(
        'inline-flex shrink-0 select-none items-center justify-center rounded-pill border',
        ICON_BOX[size],
        TRANSITION,
        skin(variant, disabled, loading),
        className,
      )}
    >
      {loading ? <Spinner size={glyph} /> : renderIcon(icon, glyph, 1.75)}
    </button>
  );
}
