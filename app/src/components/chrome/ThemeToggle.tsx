import { Moon, Sun } from 'lucide-react';
import { IconButton } from '@/components/ui/Button';
import { Tooltip } from '@/components/ui/Tooltip';
import { useTheme } from '@/lib/theme';

/** Flips the painted theme; the three-way choice, system included, lives in Settings. */
export function ThemeToggle() {
  const { resolved, toggle } = useTheme();
  const dark = resolved === 'dark';
  const label = dark ? 'Switch to light theme' : 'Switch to dark theme';
  // The page's own tooltip, which says the next switch as soon as the
  // theme flips; the platform's, from a title, keeps its first words while
  // the pointer stays.
  return (
    <Tooltip content={label}>
      <IconButton size="sm" icon={dark ? Sun : Moon} label={label} hideTitle onClick={toggle} />
    </Tooltip>
  );
}
