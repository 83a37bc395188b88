import { useEffect, useState } from 'react';
import { Panel } from '@/components/layout';
import { Badge, Button, NumberField } from '@/components/ui';
import { OwnerOnly } from '@/components/roles/OwnerOnly';
import { rateAgeDays } from '@/lib/data';
import { formatRateIls } from '@/lib/money';
import type { ExchangeRateRow } from '@/lib/supabase';
import type { FxSource } from '@/lib/costs/fx';
import { daysAgo } from '@/lib/format';
import { rateIsUnset } from './model';

export interface RatesPanelProps {
  rates: readonly ExchangeRateRow[];
  now: Date;
  /** Each currency refreshed while the screen has been open, with where its rate came from. */
  refreshed: Readonly<Record<string, FxSource>>;
  mayManage: boolean;
  busyCurrency: string | null;
  refreshing: boolean;
  onRefresh: () => void;
  onSetRate: (currency: string, rate: number) => void;
}

function provenance(row: ExchangeRateRow, refreshed: RatesPanelProps['refreshed'], now: Date): string {
  const source = refreshed[row.currency];
  if (source) return `Refreshed today · ${source === 'demo' ? 'demo data' : 'frankfurter'}`;
  const days = rateAgeDays(row, now);
  if (days === null) return 'Never set';
  return `Set ${daysAgo(days)}`;
}

function RateRow({
  row,
  provenanceText,
  mayManage,
  busy,
  onSave,
}: {
  row: ExchangeRateRow;
  provenanceText: string;
  mayManage: boolean;
  busy: boolean;
  onSave: (rate: number) => void;
}) {
  const seed = rateIsUnset(row) ? '' : String(row.ils_rate);
  const [text, setText] = useState(seed);
  // Re-seeded only when the stored rate changes, so typing is never overwritten by a refetch.
  useEffect(() => setText(seed), [seed]);
  const value = text.trim() === '' ? Number.NaN : Number(text);
  const savable = Number.isFinite(value) && value >= 0 && value !== row.ils_rate;
  const disabled = busy || !mayManage;
  return (
    <li className="flex flex-col gap-2 border-b border-line-faint py-3 last:border-b-0" data-testid={`rate-${row.currency}`}>
      <div className="flex items-baseline justify-between gap-3">
        <span className="font-mono text-sm text-fg">{row.currency}</span>
        {rateIsUnset(row) ? (
          <Badge tone="warn">Not set</Badge>
        ) : (
          <span className="text-sm text-fg">
            1 {row.currency} = {formatRateIls(row.ils_rate)}
          </span>
        )}
      </div>
      <span className="text-xs text-fg-muted">{provenanceText}</span>
      <div className="flex items-center gap-2">
        <NumberField
          size="sm"
          aria-label={`${row.currency} rate`}
          min={0}
          step="any"
          placeholder="Rate"
          value={text}
          disabled={disabled}
          onChange={(e) => setText(e.target.value)}
        />
        <OwnerOnly allowed={mayManage} what="Setting an exchange rate">
          <Button size="sm" variant="secondary" disabled={disabled || !savable} loading={busy} onClick={() => onSave(value)}>
            Save
          </Button>
        </OwnerOnly>
      </div>
    </li>
  );
}

export function RatesPanel({ rates, now, refreshed, mayManage, busyCurrency, refreshing, onRefresh, onSetRate }: RatesPanelProps) {
  const base = rates.find((r) => r.currency === 'ILS');
  const others = rates.filter((r) => r.currency !== 'ILS');
  return (
    <Panel
      id="costs-rates"
      title="Rates"
      actions={
        <OwnerOnly allowed={mayManage} what="Refreshing the exchange rates">
          <Button size="sm" variant="secondary" disabled={!mayManage || refreshing} loading={refreshing} onClick={onRefresh}>
            Refresh rates
          </Button>
        </OwnerOnly>
      }
    >
      <ul className="flex flex-col">
        {base && (
          <li className="flex flex-col gap-1 border-b border-line-faint py-3">
            <div className="flex items-baseline justify-between gap-3">
              <span className="font-mono text-sm text-fg">ILS</span>
              <span className="text-sm text-fg">1 (base)</span>
            </div>
            <span className="text-xs text-fg-muted">Every other rate is quoted against this.</span>
          </li>
        )}
        {others.map((row) => (
          <RateRow
            key={row.currency}
            row={row}
            provenanceText={provenance(row, refreshed, now)}
            mayManage={mayManage}
            busy={busyCurrency === row.currency}
            onSave={(rate) => onSetRate(row.currency, rate)}
          />
        ))}
      </ul>
    </Panel>
  );
}
