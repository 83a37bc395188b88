import { lazyRouteComponent } from '@tanstack/react-router';

export { NotFoundScreen } from './NotFoundScreen';

// The screens table: one named component per address, each rendering its
// feature component with no properties. Every screen is its own chunk,
// fetched when its route is first matched (or hovered, by intent preload),
// so the first screen's script does not grow as screens join:
//
//   export const PipelineScreen = lazyRouteComponent(() => import('@/features/pipeline/PipelineScreen'), 'PipelineScreen');
//
// Nothing here may import a feature statically.

export const PipelineScreen = lazyRouteComponent(() => import('@/features/pipeline/PipelineBoard'), 'PipelineBoard');
export const ProjectScreen = lazyRouteComponent(() => import('@/features/pipeline/ProjectDetail'), 'ProjectDetail');
export const BriefsScreen = lazyRouteComponent(() => import('@/features/brief/register/BriefsList'), 'BriefsList');
export const BriefBuilderScreen = lazyRouteComponent(() => import('@/features/brief/register/BriefRoute'), 'BriefRoute');
export const EvidenceScreen = lazyRouteComponent(() => import('@/features/evidence/EvidenceRoute'), 'EvidenceRoute');
export const LibraryScreen = lazyRouteComponent(() => import('@/features/library/LibraryRoute'), 'LibraryRoute');
export const LibraryDocScreen = LibraryScreen;
export const GuideScreen = lazyRouteComponent(() => import('@/features/guide/GuideRoute'), 'GuideRoute');
export const GuideSectionScreen = GuideScreen;
export const SettingsScreen = lazyRouteComponent(() => import('@/features/settings/SettingsRoute'), 'SettingsRoute');
export const PortalScreen = lazyRouteComponent(() => import('@/features/portal/PortalRoute'), 'PortalRoute');
export const EconomicsScreen = lazyRouteComponent(() => import('@/features/economics/EconomicsRoute'), 'EconomicsRoute');
export const TeamScreen = lazyRouteComponent(() => import('@/features/team/TeamRoute'), 'TeamRoute');
export const ClientsScreen = lazyRouteComponent(() => import('@/features/clients/ClientsRoute'), 'ClientsRoute');
export const ClientScreen = lazyRouteComponent(() => import('@/features/clients/ClientsRoute'), 'ClientsRoute');
export const CostsScreen = lazyRouteComponent(() => import('@/features/costs/CostsRoute'), 'CostsRoute');
export const InsightsScreen = lazyRouteComponent(() => import('@/features/insights/InsightsRoute'), 'InsightsRoute');
export const BrainScreen = lazyRouteComponent(() => import('@/features/brain/BrainRoute'), 'BrainRoute');
export const BrainDocScreen = BrainScreen;
export const ReferenceScreen = lazyRouteComponent(() => import('@/features/reference/ReferenceRoute'), 'ReferenceRoute');
export const AuditScreen = lazyRouteComponent(() => import('@/features/audit/AuditRoute'), 'AuditRoute');
export const ContractsScreen = lazyRouteComponent(() => import('@/features/contracts/ContractsRoute'), 'ContractsRoute');
export const HomeScreen = lazyRouteComponent(() => import('@/features/home/HomeRoute'), 'HomeRoute');
