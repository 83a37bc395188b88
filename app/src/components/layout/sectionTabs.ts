import { useCallback, useEffect, useRef, useState } from 'react';

/** For each tab of a record screen, the element ids that tab is responsible for having in the document. */
export type SectionMap = Readonly<Record<string, readonly string[]>>;

export interface SectionTabsState {
  value: string;
  setValue: (value: string) => void;
  /** An element id still owed a scroll, or null. */
  pendingSection: string | null;
  clearPending: () => void;
  /** Selects the owning tab and marks the id pending; answers the tab, or null when none owns it. */
  showSection: (id: string) => string | null;
}

/** The first tab, in declared order, that lists the id; null when no tab claims it. */
export function tabForSection(sections: SectionMap, id: string): string | null {
  for (const [tab, ids] of Object.entries(sections)) if (ids.includes(id)) return tab;
  return null;
}

export interface UseSectionTabsOptions {
  sections: SectionMap;
  initial: string;
  requestedSection?: string | null;
  /** The record being viewed; a change returns the tabs to `initial`. */
  resetKey?: unknown;
}

/**
 * Turns a request for an element id into: select its tab, then (the
 * screen's part) scroll once the panel has painted. Inactive panels are
 * unmounted, so the element may not exist until its tab is selected.
 */
export function useSectionTabs({ sections, initial, requestedSection, resetKey }: UseSectionTabsOptions): SectionTabsState {
  const [value, setValue] = useState(initial);
  const [pendingSection, setPendingSection] = useState<string | null>(null);
  // Read through refs, so a fresh map literal each render changes nothing
  // and a change of `initial` alone does not reset.
  const sectionsRef = useRef(sections);
  const initialRef = useRef(initial);
  sectionsRef.current = sections;
  initialRef.current = initial;

  // Registered before the deep-link effect: when a new record and a
  // requested section arrive in one commit, the reset happens first and the
  // deep link lands on top of it.
  const seenKey = useRef(resetKey);
  useEffect(() => {
    if (Object.is(seenKey.current, resetKey)) return;
    seenKey.current = resetKey;
    setValue(initialRef.current);
  }, [resetKey]);

  useEffect(() => {
    if (requestedSection === undefined || requestedSection === null) return;
    const tab = tabForSection(sectionsRef.current, requestedSection);
    if (tab !== null) setValue(tab);
    setPendingSection(requestedSection);
  }, [requestedSection]);

  const showSection = useCallback((id: string) => {
    const tab = tabForSection(sectionsRef.current, id);
    if (tab !== null) setValue(tab);
    setPendingSection(id);
    return tab;
  }, []);
  const clearPending = useCallback(() => setPendingSection(null), []);

  return { value, setValue, pendingSection, clearPending, showSection };
}
