import { cloneElement, isValidElement, type ComponentType, type ReactElement } from 'react';

/** Props the library sets on an icon it draws. */
export interface IconGlyphProps {
  size?: number | string;
  strokeWidth?: number | string;
  className?: string;
  'aria-hidden'?: boolean | 'true' | 'false';
}

/**
 * An icon handed to a primitive: an icon component (the library picks size
 * and stroke) or an element (its own size and stroke win where set).
 */
export type IconSource = ComponentType<IconGlyphProps> | ReactElement<IconGlyphProps>;

/** Draws an icon at the given size and stroke, hidden from assistive technology. */
export function renderIcon(icon: IconSource, size: number, strokeWidth: number, className?: string) {
  if (isValidElement<IconGlyphProps>(icon)) {
    return cloneElement(icon, {
      size: icon.props.size ?? size,
      strokeWidth: icon.props.strokeWidth ?? strokeWidth,
      'aria-hidden': true,
      className: [className, icon.props.className].filter(Boolean).join(' ') || undefined,
    });
  }
  const Glyph = icon;
  return <Glyph size={size} strokeWidth={strokeWidth} aria-hidden="true" className={className} />;
}
