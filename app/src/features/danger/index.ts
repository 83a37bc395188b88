// The owner-only Delete section and its two confirmations; presentational:
// every fact arrives as a property, every outcome leaves as a callback.
export { DangerSection, renderFor, type DangerSectionProps } from './DangerSection';
export { DeleteProjectDialog, type DeleteProjectDialogProps } from './DeleteProjectDialog';
export { DeleteDraftDialog, type DeleteDraftDialogProps } from './DeleteDraftDialog';
export { PurgeRefusalNote, type PurgeRefusalNoteProps } from './PurgeRefusalNote';
export { countLabel } from './countLabel';
