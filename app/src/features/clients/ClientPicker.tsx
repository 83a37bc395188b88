import { memo } from 'react';
import { FieldRow, Select } from '@/components/ui';
import type { ClientRow } from '@/lib/supabase';

/** The empty value: no client row, the project keeps its typed client name. */
export const NO_CLIENT = '';

export interface ClientPickerProps {
  clients: readonly Pick<ClientRow, 'id' | 'business_name'>[];
  value: string | null;
  disabled?: boolean;
  id: string;
  onChange: (clientId: string | null) => void;
  label?: string;
  hint?: string;
}

// Memoised: a form drawn again on each letter typed elsewhere need not rebuild the list.
export const ClientPicker = memo(function ClientPicker({ clients, value, disabled, id, onChange, label = 'Client', hint }: ClientPickerProps) {
  const sorted = [...clients].sort((a, b) => a.business_name.localeCompare(b.business_name));
  return (
    <FieldRow id={id} label={label} hint={hint}>
      <Select
        value={value ?? NO_CLIENT}
        disabled={disabled}
        onChange={(e) => onChange(e.target.value === NO_CLIENT ? null : e.target.value)}
        options={[
          { value: NO_CLIENT, label: 'No client row — use the typed name' },
          ...sorted.map((c) => ({ value: c.id, label: c.business_name })),
        ]}
      />
    </FieldRow>
  );
});
