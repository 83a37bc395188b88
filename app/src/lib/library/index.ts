export * from './types';
export {
  GRANT_REPO_SCOPE_COMMAND,
  INDEX_PLIM_REPO_COMMAND,
  NOT_IN_SHELL_ERROR,
  VALIDATE_PLIM_REPO_COMMAND,
  callPlimLib,
  toPlimLibError,
  validatePlimRepo,
} from './invoke';
export { grantRepoScope } from './scope';
