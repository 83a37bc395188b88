export { BrainEditor, type BrainEditorProps } from './BrainEditor';
export { BrainRail, type BrainRailProps } from './BrainRail';
export { BrainRoute } from './BrainRoute';
export { NewCategoryDialog, NewDocDialog } from './dialogs';
export { AUTOSAVE_DELAY_MS, retire, useDocAutosave } from './useDocAutosave';
