import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { PageHeader } from '@/components/layout/PageHeader';
import { readGate } from '@/components/layout/readGate';
import { TabPanel, Tabs } from '@/components/ui/Tabs';
import { PAGE_STACK } from '@/components/ui/variants';
import { useRole, useSession } from '@/features/auth/session';
import { listPricingAddOns, listPricingTerms, listPricingTiers, listTechStackCategories } from '@/lib/data';
import { dataKeys, invalidateReference } from '@/lib/data/keys';
import { can } from '@/lib/roles';
import type { ReferenceTab } from './model';
import { PricingSection, TechStackSection } from './sections';

export function ReferenceRoute() {
  const role = useRole();
  const { client } = useSession();
  const qc = useQueryClient();
  const allowed = can(role, 'reference.view');
  const [tab, setTab] = useState<ReferenceTab>('pricing');
  const tiers = useQuery({ queryKey: dataKeys.reference.tiers(), queryFn: () => listPricingTiers(client), enabled: allowed });
  const addOns = useQuery({ queryKey: dataKeys.reference.addOns(), queryFn: () => listPricingAddOns(client), enabled: allowed });
  const terms = useQuery({ queryKey: dataKeys.reference.terms(), queryFn: () => listPricingTerms(client), enabled: allowed });
  const stack = useQuery({ queryKey: dataKeys.reference.techStack(), queryFn: () => listTechStackCategories(client), enabled: allowed });
  if (!allowed) return null;
  const canEdit = can(role, 'reference.edit');
  const onChanged = () => invalidateReference(qc);
  const gate = readGate([tiers, addOns, terms, stack], 'Reading Pricing & Stack…');
  return (
    <div className={PAGE_STACK}>
      <PageHeader
        title="Pricing & Stack"
        description="What the studio sells — tiers, add-ons and standing terms — and the stack it delivers with. The owner edits them here, so a repricing is a few edits, not a release."
      />
      {gate ?? (
        <Tabs
          label="Pricing & Stack"
          value={tab}
          onValueChange={(v) => setTab(v as ReferenceTab)}
          items={[
            { value: 'pricing', label: 'Pricing' },
            { value: 'techStack', label: 'Tech stack' },
          ]}
        >
          <TabPanel value="pricing">
            <PricingSection client={client} tiers={tiers.data!} addOns={addOns.data!} terms={terms.data!} onChanged={onChanged} canEdit={canEdit} />
          </TabPanel>
          <TabPanel value="techStack">
            <TechStackSection client={client} categories={stack.data!} onChanged={onChanged} canEdit={canEdit} />
          </TabPanel>
        </Tabs>
      )}
    </div>
  );
}
