// The Costs screen: what the studio spends, converted through the rates the owner keeps.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Pencil, Trash2 } from 'lucide-react';
import { PageHeader, Panel, StatRow, StatTile, readGate } from '@/components/layout';
import { Badge, Button, Dialog, EmptyState, IconButton, useToast } from '@/components/ui';
import { OwnerOnly } from '@/components/roles/OwnerOnly';
import { useRole, useSession } from '@/features/auth/session';
import {
  buildRateMap,
  createCost,
  dataKeys,
  deleteCost,
  failureSentence,
  invalidateCosts,
  listCosts,
  listExchangeRates,
  setExchangeRate,
  updateCost,
  type CostInput,
  type RateMap,
} from '@/lib/data';
import type { FxSource } from '@/lib/costs/fx';
import { formatDay } from '@/lib/format';
import { formatIls, formatRateIls } from '@/lib/money';
import { can } from '@/lib/roles';
import type { CostRow, ExchangeRateRow } from '@/lib/supabase';
import { CostFormDialog } from './CostFormDialog';
import {
  computeBurn,
  costAmountDisplay,
  costBillingCycleLabel,
  costStatusLabel,
  formatCurrencyAmount,
  groupCostsByCategory,
  knownCategories,
  performFxRefresh,
  staleRefreshableCurrencies,
  unconvertibleCurrencies,
} from './model';
import { RatesPanel } from './RatesPanel';

const messageOf = failureSentence;

export interface CostsScreenViewProps {
  costs: readonly CostRow[];
  rates: readonly ExchangeRateRow[];
  map: RateMap;
  now: Date;
  mayManage: boolean;
  refreshed: Readonly<Record<string, FxSource>>;
  refreshing: boolean;
  busyCurrency: string | null;
  onAdd: () => void;
  onEdit: (cost: CostRow) => void;
  onDelete: (cost: CostRow) => void;
  onRefresh: () => void;
  onSetRate: (currency: string, rate: number) => void;
}

function CostLine({ cost, map, mayManage, onEdit, onDelete }: { cost: CostRow; map: RateMap; mayManage: boolean; onEdit: () => void; onDelete: () => void }) {
  const display = costAmountDisplay(cost, map);
  const active = cost.status === 'active';
  return (
    <li className="flex items-center justify-between gap-3 py-2" data-testid={`cost-${cost.id}`}>
      <div className="flex min-w-0 flex-col">
        <span className={active ? 'text-fg' : 'text-fg-muted'}>
          {cost.name}{' '}
          {!active && <Badge tone={cost.status === 'pending' ? 'warn' : 'neutral'}>{costStatusLabel(cost.status)}</Badge>}
        </span>
        <span className="text-xs text-fg-muted">
          {costBillingCycleLabel(cost.billing_cycle)}
          {cost.currency !== 'ILS' && cost.amount != null && ` · ${formatCurrencyAmount(cost.amount, cost.currency)}`}
        </span>
      </div>
      <div className="flex items-center gap-2">
        {display.kind === 'amount' && <span className="font-mono text-sm text-fg">{formatIls(display.ils)}</span>}
        {display.kind === 'tbd' && <span className="text-sm text-fg-muted">TBD</span>}
        {display.kind === 'unconvertible' && <Badge tone="warn">Unconvertible</Badge>}
        <OwnerOnly allowed={mayManage} what="Editing a cost">
          <IconButton icon={Pencil} label={`Edit ${cost.name}`} size="sm" variant="ghost" disabled={!mayManage} onClick={onEdit} />
        </OwnerOnly>
        <OwnerOnly allowed={mayManage} what="Deleting a cost">
          <IconButton icon={Trash2} label={`Delete ${cost.name}`} size="sm" variant="ghost" disabled={!mayManage} onClick={onDelete} />
        </OwnerOnly>
      </div>
    </li>
  );
}

export function CostsScreenView(props: CostsScreenViewProps) {
  const { costs, map, mayManage } = props;
  const burn = computeBurn(costs, map);
  const groups = groupCostsByCategory(costs);
  const missing = unconvertibleCurrencies(burn);
  const excluded = burn.unconvertible.length;
  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        eyebrow="Costs"
        title="What the studio spends"
        description="Burn by category, every billing cycle, converted through the rates the owner keeps below."
        actions={
          <OwnerOnly allowed={mayManage} what="Adding a cost">
            <Button variant="secondary" disabled={!mayManage} onClick={props.onAdd}>
              Add cost
            </Button>
          </OwnerOnly>
        }
        stats={
          <StatRow>
            <StatTile label="Monthly burn" value={`${formatIls(burn.monthlyIls)}/mo`} />
            <StatTile label="Annualised" value={`${formatIls(burn.annualizedIls)}/yr`} />
            <StatTile label="Active" value={burn.activeCount} hint="Counted toward burn" />
            <StatTile
              label="Pending / TBD"
              value={burn.pending.length}
              tone={burn.pending.length > 0 ? 'warn' : 'neutral'}
              hint={burn.pending.length > 0 ? 'No quote yet' : 'Nothing waiting on a quote'}
            />
          </StatRow>
        }
      />
      {excluded > 0 && (
        <p role="status" className="text-sm text-warn-text">
          {excluded} {excluded === 1 ? 'active cost' : 'active costs'} excluded from burn — no rate set for {missing.join(', ')}. Set it in
          Rates, below.
        </p>
      )}
      <div className="grid gap-6 lg:grid-cols-[2fr_1fr]">
        <Panel id="costs-spend" title="Spend">
          {groups.length === 0 ? (
            <EmptyState
              title="Nothing tracked yet"
              description="Add the studio's first subscription or service — the burn figures above start themselves."
            />
          ) : (
            <div className="flex flex-col gap-4">
              {groups.map((group) => (
                <section key={group.category ?? ''} aria-label={group.category ?? 'Uncategorised'}>
                  <h3 className="text-sm font-medium text-fg-muted">{group.category ?? 'Uncategorised'}</h3>
                  <ul className="flex flex-col divide-y divide-line-faint">
                    {group.costs.map((cost) => (
                      <CostLine
                        key={cost.id}
                        cost={cost}
                        map={map}
                        mayManage={mayManage}
                        onEdit={() => props.onEdit(cost)}
                        onDelete={() => props.onDelete(cost)}
                      />
                    ))}
                  </ul>
                </section>
              ))}
            </div>
          )}
        </Panel>
        <RatesPanel
          rates={props.rates}
          now={props.now}
          refreshed={props.refreshed}
          mayManage={mayManage}
          busyCurrency={props.busyCurrency}
          refreshing={props.refreshing}
          onRefresh={props.onRefresh}
          onSetRate={props.onSetRate}
        />
      </div>
    </div>
  );
}

type CostForm = { open: false } | { open: true; cost: CostRow | null };

export function CostsRoute() {
  const role = useRole();
  const { client } = useSession();
  const qc = useQueryClient();
  const { toast } = useToast();
  const viewer = can(role, 'costs.view');
  const mayManage = can(role, 'costs.manage');
  const costs = useQuery({ queryKey: dataKeys.costs.list(), queryFn: () => listCosts(client), enabled: viewer });
  const rates = useQuery({ queryKey: dataKeys.costs.rates(), queryFn: () => listExchangeRates(client), enabled: viewer });
  const [refreshed, setRefreshed] = useState<Record<string, FxSource>>({});
  const [refreshing, setRefreshing] = useState(false);
  const [busyCurrency, setBusyCurrency] = useState<string | null>(null);
  const [form, setForm] = useState<CostForm>({ open: false });
  const [formBusy, setFormBusy] = useState(false);
  const [formError, setFormError] = useState<string | null>(null);
  const [deleting, setDeleting] = useState<CostRow | null>(null);
  const [deleteBusy, setDeleteBusy] = useState(false);
  const [deleteError, setDeleteError] = useState<string | null>(null);
  const now = useMemo(() => new Date(), [rates.dataUpdatedAt]); // eslint-disable-line react-hooks/exhaustive-deps

  const refresh = async () => {
    setRefreshing(true);
    try {
      const outcome = await performFxRefresh(client);
      if (outcome.savedCurrencies.length > 0) {
        await invalidateCosts(qc);
        setRefreshed((r) => {
          const next = { ...r };
          for (const c of outcome.savedCurrencies) next[c] = outcome.source ?? 'frankfurter';
          return next;
        });
      }
      // A failed refresh says nothing: the old rates stand and their age shows.
      if (outcome.ok) {
        toast({
          title: 'Rates refreshed',
          description: `${outcome.savedCurrencies.join(', ')} — as of ${outcome.asOf == null ? 'today' : formatDay(outcome.asOf)}.`,
          tone: 'ok',
        });
      }
    } finally {
      setRefreshing(false);
    }
  };

  // Once per visit, as soon as the rates arrive, for the owner alone.
  const autoRan = useRef(false);
  useEffect(() => {
    if (autoRan.current || !mayManage || !rates.data) return;
    autoRan.current = true;
    if (staleRefreshableCurrencies(rates.data, new Date()).length > 0) void refresh();
  }, [mayManage, rates.data]); // eslint-disable-line react-hooks/exhaustive-deps

  if (!viewer) return null;
  const gate = readGate([costs, rates], 'Reading the ledger…');
  if (gate) return gate;
  const map = buildRateMap(rates.data);

  const setRate = async (currency: string, rate: number) => {
    setBusyCurrency(currency);
    try {
      await setExchangeRate(client, currency, rate);
      // A rate typed by hand was not fetched: its row tells its age again ("Set today").
      setRefreshed((r) => {
        const next = { ...r };
        delete next[currency];
        return next;
      });
      await invalidateCosts(qc);
      toast({ title: `${currency} rate set`, description: `1 ${currency} = ${formatRateIls(rate)}.`, tone: 'ok' });
    } catch (err) {
      toast({ title: 'The rate could not be set', description: messageOf(err, 'Something went wrong.'), tone: 'danger' });
    } finally {
      setBusyCurrency(null);
    }
  };

  const submitCost = async (input: CostInput) => {
    if (!form.open) return;
    setFormBusy(true);
    setFormError(null);
    try {
      const saved = form.cost ? await updateCost(client, form.cost.id, input) : await createCost(client, input);
      await invalidateCosts(qc);
      setForm({ open: false });
      toast({ title: form.cost ? 'Cost updated' : 'Cost added', description: saved.name, tone: 'ok' });
    } catch (err) {
      setFormError(messageOf(err, 'The cost could not be saved.'));
    } finally {
      setFormBusy(false);
    }
  };

  const confirmDelete = async () => {
    if (!deleting) return;
    setDeleteBusy(true);
    setDeleteError(null);
    try {
      await deleteCost(client, deleting.id);
      await invalidateCosts(qc);
      toast({ title: 'Cost deleted', description: deleting.name, tone: 'ok' });
      setDeleting(null);
    } catch (err) {
      setDeleteError(messageOf(err, 'The cost could not be deleted.'));
    } finally {
      setDeleteBusy(false);
    }
  };

  return (
    <>
      <CostsScreenView
        costs={costs.data ?? []}
        rates={rates.data ?? []}
        map={map}
        now={now}
        mayManage={mayManage}
        refreshed={refreshed}
        refreshing={refreshing}
        busyCurrency={busyCurrency}
        onAdd={() => {
          setFormError(null);
          setForm({ open: true, cost: null });
        }}
        onEdit={(cost) => {
          setFormError(null);
          setForm({ open: true, cost });
        }}
        onDelete={(cost) => {
          setDeleteError(null);
          setDeleting(cost);
        }}
        onRefresh={() => void refresh()}
        onSetRate={(currency, rate) => void setRate(currency, rate)}
      />
      <CostFormDialog
        open={form.open}
        cost={form.open ? form.cost : null}
        categories={knownCategories(costs.data ?? [])}
        busy={formBusy}
        error={formError}
        onClose={() => setForm({ open: false })}
        onSubmit={(input) => void submitCost(input)}
      />
      <Dialog
        open={deleting !== null}
        onClose={() => setDeleting(null)}
        dismissible={!deleteBusy}
        size="sm"
        title="Delete cost"
        description={deleting ? `${deleting.name} — this cannot be undone.` : undefined}
        footer={
          <>
            <Button variant="ghost" disabled={deleteBusy} onClick={() => setDeleting(null)}>
              Cancel
            </Button>
            <Button variant="danger" loading={deleteBusy} onClick={() => void confirmDelete()}>
              Delete
            </Button>
          </>
        }
      >
        {deleteError && (
          <p role="alert" className="text-sm text-danger-text">
            {deleteError}
          </p>
        )}
      </Dialog>
    </>
  );
}
