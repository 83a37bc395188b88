import type { ReactNode } from 'react';
import { Panel } from '@/components/layout/Panel';
import { Chip } from '@/components/ui/Badge';
import { EmptyState } from '@/components/ui/EmptyState';
import {
  addOnsByBand,
  createPricingAddOn,
  createPricingTerm,
  createPricingTier,
  createTechStackCategory,
  deletePricingAddOn,
  deletePricingTerm,
  deletePricingTier,
  deleteTechStackCategory,
  nextSortOrder,
  textLimit,
  updatePricingAddOn,
  updatePricingTerm,
  updatePricingTier,
  updateTechStackCategory,
} from '@/lib/data';
import type { PricingAddOnRow, PricingTermRow, PricingTierRow, TechStackCategoryRow, TolvaranClient } from '@/lib/supabase';
import { EditableCard } from './EditableCard';
import { AreaField, NewRow, TextField } from './fields';
import { REFERENCE_SECTIONS, linesToList, linesToPrices, listToLines, pricesToLines } from './model';

const notBlank = (text: string) => text.trim() !== '';

function List({ children }: { children: ReactNode }) {
  return <ul className="flex flex-col gap-3">{children}</ul>;
}

// The editors keep list fields as the text being typed, so a half-typed
// line survives until Save turns it into the row's list.
type TierDraft = PricingTierRow & { featuresText: string };
type AddOnDraft = PricingAddOnRow & { pricesText: string };
type CategoryDraft = TechStackCategoryRow & { toolsText: string };

export interface PricingSectionProps {
  client: TolvaranClient;
  tiers: readonly PricingTierRow[];
  addOns: readonly PricingAddOnRow[];
  terms: readonly PricingTermRow[];
  onChanged: () => Promise<unknown>;
  canEdit: boolean;
}

export function PricingSection({ client, tiers, addOns, terms, onChanged, canEdit }: PricingSectionProps) {
  const bands = addOnsByBand(addOns);
  const [tiersId, addOnsId, termsId] = REFERENCE_SECTIONS.pricing;
  return (
    <div className="flex flex-col gap-6">
      <Panel id={tiersId} title="Tiers">
        <div className="flex flex-col gap-3">
          {tiers.length === 0 && <EmptyState size="sm" title="No tiers yet" description="Start with the tier a salesperson quotes most often." />}
          <List>
            {tiers.map((tier) => (
              <EditableCard<TierDraft>
                key={`${tier.id}:${tier.updated_at}`}
                item={{ ...tier, featuresText: listToLines(tier.features) }}
                canEdit={canEdit}
                isValid={(d) => notBlank(d.name)}
                onSave={async ({ name, setup, monthly, summary, featuresText }) => {
                  await updatePricingTier(client, tier.id, { name, setup, monthly, summary, features: linesToList(featuresText) });
                  await onChanged();
                }}
                onDelete={async () => {
                  await deletePricingTier(client, tier.id);
                  await onChanged();
                }}
                renderView={(t) => (
                  <div className="flex flex-col gap-1">
                    <p className="font-medium text-fg">{t.name}</p>
                    <p className="font-mono text-sm text-fg-muted">
                      {t.setup} · {t.monthly}
                    </p>
                    {t.summary !== '' && <p className="text-sm text-fg-muted">{t.summary}</p>}
                    {t.features.length > 0 && (
                      <ul className="list-disc ps-5 text-sm">
                        {t.features.map((f) => (
                          <li key={f}>{f}</li>
                        ))}
                      </ul>
                    )}
                  </div>
                )}
                renderEdit={(d, set) => (
                  <div className="flex flex-col gap-2">
                    <TextField label="Name" maxLength={textLimit('pricing_tiers', 'name')} value={d.name} onChange={(name) => set({ ...d, name })} />
                    <div className="grid grid-cols-2 gap-2">
                      <TextField label="Setup" maxLength={textLimit('pricing_tiers', 'setup')} value={d.setup} onChange={(setup) => set({ ...d, setup })} />
                      <TextField label="Monthly" maxLength={textLimit('pricing_tiers', 'monthly')} value={d.monthly} onChange={(monthly) => set({ ...d, monthly })} />
                    </div>
                    <AreaField label="Summary" rows={2} maxLength={textLimit('pricing_tiers', 'summary')} value={d.summary} onChange={(summary) => set({ ...d, summary })} />
                    <AreaField label="Features (one per line)" value={d.featuresText} onChange={(featuresText) => set({ ...d, featuresText })} />
                  </div>
                )}
              />
            ))}
          </List>
          <NewRow
            button="New tier"
            maxLength={textLimit('pricing_tiers', 'name')}
            field="Tier name"
            ownerOnly="Adding a pricing tier"
            failure="The tier could not be created."
            canEdit={canEdit}
            onCreate={async (name) => {
              await createPricingTier(client, { name, setup: '', monthly: '', summary: '', features: [], sort_order: nextSortOrder(tiers) });
              await onChanged();
            }}
          />
        </div>
      </Panel>

      <Panel id={addOnsId} title="Add-ons">
        <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
          {(['low', 'high'] as const).map((band) => (
            <section key={band} className="flex flex-col gap-3">
              <h3 className="text-sm font-medium text-fg">{band === 'low' ? 'Low band' : 'High band'}</h3>
              {bands[band].length === 0 && <p className="text-sm text-fg-muted">None yet.</p>}
              <List>
                {bands[band].map((addOn) => (
                  <EditableCard<AddOnDraft>
                    key={`${addOn.id}:${addOn.updated_at}`}
                    item={{ ...addOn, pricesText: pricesToLines(addOn.prices) }}
                    canEdit={canEdit}
                    isValid={(d) => notBlank(d.name)}
                    onSave={async ({ name, band: nextBand, pricesText, note }) => {
                      await updatePricingAddOn(client, addOn.id, {
                        name,
                        band: nextBand,
                        prices: linesToPrices(pricesText),
                        note: note === null || note.trim() === '' ? null : note,
                      });
                      await onChanged();
                    }}
                    onDelete={async () => {
                      await deletePricingAddOn(client, addOn.id);
                      await onChanged();
                    }}
                    renderView={(a) => (
                      <div className="flex flex-col gap-1">
                        <p className="font-medium text-fg">{a.name}</p>
                        <p className="text-sm text-fg-muted">{a.prices.map((p) => `${p.label} ${p.value}`).join(' · ')}</p>
                        {a.note !== null && <p className="text-sm text-fg-faint">{a.note}</p>}
                      </div>
                    )}
                    renderEdit={(d, set) => (
                      <div className="flex flex-col gap-2">
                        <TextField label="Name" maxLength={textLimit('pricing_add_ons', 'name')} value={d.name} onChange={(name) => set({ ...d, name })} />
                        <label className="flex flex-col gap-1 text-xs text-fg-muted">
                          Band
                          <select
                            className="rounded-md border border-line-control bg-bg px-2 py-1.5 text-sm text-fg"
                            value={d.band}
                            onChange={(e) => set({ ...d, band: e.target.value as 'low' | 'high' })}
                          >
                            <option value="low">Low band</option>
                            <option value="high">High band</option>
                          </select>
                        </label>
                        <AreaField label="Prices (one per line, label — price)" value={d.pricesText} onChange={(pricesText) => set({ ...d, pricesText })} />
                        <TextField label="Note (optional)" maxLength={textLimit('pricing_add_ons', 'note')} value={d.note ?? ''} onChange={(note) => set({ ...d, note })} />
                      </div>
                    )}
                  />
                ))}
              </List>
              <NewRow
                button="New add-on"
                maxLength={textLimit('pricing_add_ons', 'name')}
                field="Add-on name"
                ownerOnly="Adding an add-on"
                failure="The add-on could not be created."
                canEdit={canEdit}
                onCreate={async (name) => {
                  await createPricingAddOn(client, { name, prices: [], note: null, band, sort_order: nextSortOrder(addOns) });
                  await onChanged();
                }}
              />
            </section>
          ))}
        </div>
      </Panel>

      <Panel id={termsId} title="Terms">
        <div className="flex flex-col gap-3">
          {terms.length === 0 && (
            <EmptyState
              size="sm"
              title="No terms yet"
              description="The standing payment terms, one sentence each. The agreement composer reads them."
            />
          )}
          <List>
            {terms.map((term) => (
              <EditableCard<PricingTermRow>
                key={`${term.id}:${term.updated_at}`}
                item={term}
                canEdit={canEdit}
                isValid={(d) => notBlank(d.body)}
                onSave={async ({ body }) => {
                  await updatePricingTerm(client, term.id, { body });
                  await onChanged();
                }}
                onDelete={async () => {
                  await deletePricingTerm(client, term.id);
                  await onChanged();
                }}
                renderView={(t) => <p className="text-sm text-fg">{t.body}</p>}
                renderEdit={(d, set) => <AreaField label="Term" rows={2} maxLength={textLimit('pricing_terms', 'body')} value={d.body} onChange={(body) => set({ ...d, body })} />}
              />
            ))}
          </List>
          <NewRow
            button="New term"
            maxLength={textLimit('pricing_terms', 'body')}
            field="Term"
            ownerOnly="Adding a term"
            failure="The term could not be created."
            canEdit={canEdit}
            onCreate={async (body) => {
              await createPricingTerm(client, { body, sort_order: nextSortOrder(terms) });
              await onChanged();
            }}
          />
        </div>
      </Panel>
    </div>
  );
}

export interface TechStackSectionProps {
  client: TolvaranClient;
  categories: readonly TechStackCategoryRow[];
  onChanged: () => Promise<unknown>;
  canEdit: boolean;
}

export function TechStackSection({ client, categories, onChanged, canEdit }: TechStackSectionProps) {
  return (
    <Panel id={REFERENCE_SECTIONS.techStack[0]} title="Tech stack">
      <div className="flex flex-col gap-3">
        {categories.length === 0 && (
          <EmptyState size="sm" title="No categories yet" description="Group the standard tools by layer: framework, backend, hosting, payments." />
        )}
        <List>
          {categories.map((category) => (
            <EditableCard<CategoryDraft>
              key={`${category.id}:${category.updated_at}`}
              item={{ ...category, toolsText: listToLines(category.tools) }}
              canEdit={canEdit}
              isValid={(d) => notBlank(d.name)}
              onSave={async ({ name, toolsText }) => {
                await updateTechStackCategory(client, category.id, { name, tools: linesToList(toolsText) });
                await onChanged();
              }}
              onDelete={async () => {
                await deleteTechStackCategory(client, category.id);
                await onChanged();
              }}
              renderView={(c) => (
                <div className="flex flex-col gap-2">
                  <p className="font-medium text-fg">{c.name}</p>
                  {c.tools.length === 0 ? (
                    <p className="text-sm text-fg-muted">No tools listed.</p>
                  ) : (
                    <div className="flex flex-wrap gap-1.5">
                      {c.tools.map((tool) => (
                        <Chip key={tool} label={tool} />
                      ))}
                    </div>
                  )}
                </div>
              )}
              renderEdit={(d, set) => (
                <div className="flex flex-col gap-2">
                  <TextField label="Name" maxLength={textLimit('tech_stack_categories', 'name')} value={d.name} onChange={(name) => set({ ...d, name })} />
                  <AreaField label="Tools (one per line)" value={d.toolsText} onChange={(toolsText) => set({ ...d, toolsText })} />
                </div>
              )}
            />
          ))}
        </List>
        <NewRow
          button="New category"
          maxLength={textLimit('tech_stack_categories', 'name')}
          field="Category name"
          ownerOnly="Adding a tech-stack category"
          failure="The category could not be created."
          canEdit={canEdit}
          onCreate={async (name) => {
            await createTechStackCategory(client, { name, tools: [], sort_order: nextSortOrder(categories) });
            await onChanged();
          }}
        />
      </div>
    </Panel>
  );
}
