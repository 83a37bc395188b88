export { EditableCard, type EditableCardProps } from './EditableCard';
export * from './model';
export { ReferenceRoute } from './ReferenceRoute';
export { PricingSection, TechStackSection } from './sections';
