import type { ReactNode } from 'react';
import { Tabs, type TabItem } from '@/components/ui/Tabs';

export interface SectionTabsProps {
  items: TabItem[];
  value: string;
  onValueChange: (value: string) => void;
  label: string;
  /** The TabPanels. */
  children: ReactNode;
  className?: string;
}

/**
 * The sections of one record as tabs. No actions slot: screen-level
 * controls belong in the PageHeader, section-level ones in their Panel.
 */
export function SectionTabs({ items, value, onValueChange, label, children, className }: SectionTabsProps) {
  return (
    <Tabs items={items} value={value} onValueChange={onValueChange} label={label} className={className}>
      {children}
    </Tabs>
  );
}
