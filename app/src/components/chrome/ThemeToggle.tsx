import { Moon, Sun } from 'lucide-react';
import { IconButton } from '@/components/ui/Button';
import { useTheme } from '@/lib/theme';

/** Flips the painted theme; the three-way choice, system included, lives in Settings. */
export function ThemeToggle() {
  const { resolved, toggle } = useTheme();
  const dark = resolved === 'dark';
  return (
    <IconButton
      size="sm"
      icon={dark ? Sun : Moon}
      label={dark ? 'Switch to light theme' : 'Switch to dark theme'}
      onClick={toggle}
    />
  );
}
