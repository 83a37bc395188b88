// Where every deep link into the project screen lands, and which tabs a role
// is offered. A tab is offered only when its section is in this build and
// would render something for the role: a tab onto nothing would tell a role
// that a screen exists for a thing it may not see.
import { canViewRepo } from '@/features/repo/gating';
import { can } from '@/lib/roles';
import type { AppRoleName } from '@/lib/supabase';

/** The values the address's `focus` parameter accepts. */
export type ProjectFocusValue = 'advance' | 'bounce' | 'history' | 'agreement';

export type ProjectTab = 'overview' | 'brief' | 'repository' | 'qa' | 'agreement' | 'commercial';

export const PROJECT_SECTIONS: Readonly<Record<ProjectTab, readonly string[]>> = {
  overview: ['project-advance', 'project-bounce', 'project-evidence', 'project-attestations'],
  brief: ['project-brief'],
  repository: ['project-repository'],
  qa: ['project-qa'],
  agreement: ['project-agreement'],
  commercial: ['project-commercial', 'project-change-orders', 'project-money'],
};

/** The section each `focus` value names; history opens the drawer, which is not a section. */
export const FOCUS_SECTIONS: Readonly<Record<ProjectFocusValue, string | null>> = {
  advance: 'project-advance',
  bounce: 'project-bounce',
  history: null,
  agreement: 'project-agreement',
};

/** Whether a section sits on a tab the role is offered; a section on any other tab is no place to land. */
export function sectionOffered(role: AppRoleName | null, section: string): boolean {
  return tabsFor(role).some((t) => PROJECT_SECTIONS[t.value].includes(section));
}

export interface ProjectTabDef {
  readonly value: ProjectTab;
  readonly label: string;
  readonly offered: (role: AppRoleName | null) => boolean;
}

/** The tabs whose sections this build holds, in display order. */
export const PROJECT_TABS: readonly ProjectTabDef[] = [
  { value: 'overview', label: 'Overview', offered: () => true },
  { value: 'brief', label: 'Brief', offered: () => true },
  { value: 'repository', label: 'Repository', offered: canViewRepo },
  { value: 'qa', label: 'QA review', offered: () => true },
  { value: 'agreement', label: 'Contract', offered: (role) => can(role, 'agreements.manage') },
  { value: 'commercial', label: 'Commercial', offered: (role) => can(role, 'project.economics.write') },
];

export function tabsFor(role: AppRoleName | null, tabs: readonly ProjectTabDef[] = PROJECT_TABS): ProjectTabDef[] {
  return tabs.filter((t) => t.offered(role));
}
