// The data layer's public surface: every data module except `internal`,
// which only modules inside lib/data import.
export * from './errors';
export * from './policy';
export * from './studioPolicy';
export * from './keys';
export * from './retainer';
export * from './retainerSchedule';
export * from './invoicing';
export * from './payments';
export * from './clients';
export * from './changeOrders';
export * from './costs';
export * from './evidence';
export * from './agreements';
export * from './archived';
export * from './briefs';
export * from './briefAssets';
export * from './deletion';
export * from './stage';
export * from './activity';
export * from './audit';
export * from './partner';
export * from './profiles';
export * from './interviews';
export * from './reference';
export * from './brain';
export * from './metrics';
