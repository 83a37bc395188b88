import { SegmentedControl } from '@/components/ui/SegmentedControl';
import { THEME_LABELS, THEME_PREFERENCES, isThemePreference, useTheme, type ThemeState } from '@/lib/theme';

const lower = (theme: keyof typeof THEME_LABELS) => THEME_LABELS[theme].toLowerCase();

/** The sentence under the control; it changes when the machine switches, untouched. */
export function appearanceSentence({ preference, system, resolved }: ThemeState) {
  const strong = (text: string) => <span className="font-medium text-fg">{text}</span>;
  if (preference === 'system')
    return <>Following this machine — currently {strong(lower(system))}. The app changes with it, without a restart.</>;
  if (resolved === system) return <>Held at {strong(lower(resolved))}, which is what this machine is set to.</>;
  return (
    <>
      Held at {strong(lower(resolved))}, ignoring this machine's {strong(lower(system))} setting.
    </>
  );
}

export function Appearance() {
  const theme = useTheme();
  return (
    <div className="flex flex-col gap-3">
      <SegmentedControl
        name="appearance"
        mono
        options={THEME_PREFERENCES.map((p) => ({ value: p, label: THEME_LABELS[p] }))}
        value={theme.preference}
        onValueChange={(value) => {
          if (isThemePreference(value)) theme.setPreference(value);
        }}
      />
      <p aria-live="polite" className="text-base text-fg-muted">
        {appearanceSentence(theme)}
      </p>
    </div>
  );
}
