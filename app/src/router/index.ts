export { INITIAL_ROUTER_CONTEXT, type AppRouterContext } from './context';
export { createAppRouter, type AppRouter, type AppRouterHistory, type AppRouterOptions } from './router';
export { routeTree, ROUTE_PATHS, collectRoutePaths } from './routes';
export { RoutedApp } from './RoutedApp';
export { RouteError, ROUTE_ERROR_FALLBACK, ROUTE_ERROR_TITLE, routeErrorMessage } from './RouteError';
export { NotFoundScreen } from './NotFoundScreen';
export type {
  AuditFilterAction,
  AuditSearch,
  ClientsFocus,
  ContractsKind,
  ContractsSearch,
  ContractsStatus,
  ProjectFocus,
} from '@/lib/routeSearch';
