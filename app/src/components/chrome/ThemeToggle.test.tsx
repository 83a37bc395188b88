import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetThemeForTests } from '@/lib/theme';
import { ThemeToggle } from './ThemeToggle';

describe('ThemeToggle', () => {
  beforeEach(() => {
    resetThemeForTests();
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  it('names the next switch in its tooltip as soon as the theme flips, while the pointer stays', () => {
    render(<ThemeToggle />);
    const button = screen.getByRole('button', { name: 'Switch to light theme' });
    fireEvent.pointerEnter(button.parentElement as HTMLElement);
    act(() => vi.advanceTimersByTime(400));
    expect(screen.getByRole('tooltip').textContent).toBe('Switch to light theme');
    fireEvent.click(button);
    expect(screen.getByRole('tooltip').textContent).toBe('Switch to dark theme');
    expect(button.getAttribute('aria-label')).toBe('Switch to dark theme');
    expect(button.hasAttribute('title')).toBe(false);
  });
});
