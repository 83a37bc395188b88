// Page layout. `Panel` here is the page card; the chrome surface of the
// same name is in components/ui (import one of them under another name).
export * from './CardGrid';
export * from './SplitLayout';
export * from './PageHeader';
export * from './Panel';
export * from './readGate';
export * from './RecordEyebrow';
export * from './sectionTabs';
export * from './SectionTabs';
export * from './StatTile';
export * from './Placeholder';
