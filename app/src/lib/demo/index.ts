export { createDemoClient, resetDemoStore } from './client';
export { demoState, currentSession, type DemoState, type DemoAssetObject, type DemoRecovery } from './state';
export { DEMO_ROLES, DEMO_RECOVERY_CODE, DEMO_RECOVERY_LINK, DEMO_RECOVERY_TOKEN_HASH } from './auth';
export { auditPage } from './readers';
export * from './ids';
export * from './fixtures';
export * from './pdfFixtures';
export * from './agreementRows';
