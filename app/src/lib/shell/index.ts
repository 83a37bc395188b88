export {
  SHELL_GLOBAL,
  NotInShellError,
  dialog,
  fs,
  invoke,
  isDesktopShell,
  listen,
  loadStore,
  openStore,
  openDialog,
  opener,
  appProcess,
} from './bridge';
export type {
  DialogFilter,
  DirEntry,
  FileInfo,
  OpenDialogOptions,
  ShellEnvelope,
  ShellGlobal,
  ShellStore,
  UnlistenFn,
} from './bridge';
